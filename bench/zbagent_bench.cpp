// The container agent's road, where the installer must add no latency of its
// own to the agent's work (a Google Benchmark, run by hand, best from an
// optimised build directory):
//   ./build/bench/zbagent_bench
//   - GateRead: the packet gate reading a 4 MiB stream of 1,000 packets
//     that a writer thread writes in 4 KiB pieces (bytes per second);
//   - NodeListAndMarking: a 5,000-record node list parsed and narrowed to
//     this OS, then markAbsentComponents over 1,000 components with 3
//     templates each (the lists come from the scripted agent);
//   - InstallQuery: prepareInstallQuery over 1,000 templates and 2,000 new
//     packages (the request's bytes in the counter "bytes");
//   - RoundTrip: one request and its answer through the two-descriptor
//     gate with an in-process echo agent.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <tinyxml.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "components/component_manager.h"
#include "components/tests/component_fixture.h"
#include "package_tools/tests/zbagent_test_support.h"
#include "package_tools/container_agent/zbagent_client.h"
#include "package_tools/container_agent/zbagent_gate.h"
#include "loader/source_manager.h"
#include "log/log.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"

namespace {

using namespace zbagent_test;

void quietLog() {
  Log::setConsoleThreshold(-1);
  Log::setFileThreshold(-1);
}

// Writes everything, waiting while the pipe is full.
void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else {
      pollfd entry = {fd, POLLOUT, 0};
      ::poll(&entry, 1, 100);
    }
  }
}

void GateRead(benchmark::State& state) {
  constexpr int kPackets = 1000;
  const std::string packet(4 * 1024 * 1024 / kPackets - 1, 'p');
  std::string stream;
  for (int i = 0; i < kPackets; ++i) stream += packet + std::string(1, '\0');
  for (auto _ : state) {
    int answer[2], request[2];
    if (::pipe2(answer, O_CLOEXEC) != 0 || ::pipe2(request, O_CLOEXEC) != 0) std::abort();
    zb::PacketGateImpl gate(answer[0], request[1]);
    std::thread writer([&] {
      for (std::size_t at = 0; at < stream.size(); at += 4096) {
        writeAll(answer[1], stream.data() + at, std::min<std::size_t>(4096, stream.size() - at));
      }
    });
    for (int i = 0; i < kPackets; ++i) benchmark::DoNotOptimize(gate.read());
    writer.join();
    ::close(answer[1]);
    ::close(request[0]);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(GateRead)->Unit(benchmark::kMillisecond);

// The names of the scenario's templates: t<i>.
std::string templateName(int i) { return "t" + std::to_string(i); }

std::string nodeList(int records) {
  std::string text = "<packet id=\"{id}\"><data><pkgm>";
  for (int i = 0; i < records; ++i) {
    // Four in five records are this OS's templates, the fifth another OS's.
    text += "<package><name>." + templateName(i) + "</name><type>rpm</type><platform>x86</platform>"
            "<distributive>." + (i % 5 == 4 ? "centos-5-x86" : "debian-12-x86") +
            "</distributive></package>";
  }
  return text + "</pkgm></data></packet>";
}

std::string scenarioWith(const std::string& node, const std::string& container) {
  return "<scenario><answer op=\"get_version\">" +
         escaped("<packet id=\"{id}\"><data><system><version>4</version></system></data></packet>") +
         "</answer><answer op=\"list-node\">" + escaped(node) +
         "</answer><answer op=\"list-container\">" + escaped(container) + "</answer></scenario>";
}

// A tree of `components` components, each with 3 templates, the first one
// named "base".
struct Tree {
  explicit Tree(int components, bool selected) : sources(&repository, false) {
    sources.systemData->setOsTemplateName("debian-12-x86");
    for (int i = 0; i < components; ++i) {
      RkComponent* c = tree.top(i == 0 ? "base" : "c" + std::to_string(i), 1);
      c->kxTemplates = {templateName(3 * i), templateName(3 * i + 1), templateName(3 * i + 2)};
      c->selected = selected;
    }
  }
  component_test::Tree tree;
  Repository repository;
  SourceManager sources;
};

void NodeListAndMarking(benchmark::State& state) {
  quietLog();
  const std::string node = nodeList(5000);
  for (auto _ : state) {
    state.PauseTiming();
    Tree world(1000, false);
    AgentLink link(scenarioWith(node, "<packet id=\"{id}\"><data><pkgm/></data></packet>"));
    std::unique_ptr<ZBAgentClient> client = link.client();
    state.ResumeTiming();
    client->checkTemplates(&world.repository, &world.tree.manager, &world.sources);
    client->markAbsentComponents(&world.tree.manager, &world.repository);
    state.PauseTiming();
    client.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(NodeListAndMarking)->Unit(benchmark::kMillisecond);

void InstallQuery(benchmark::State& state) {
  quietLog();
  // 1,002 selected templates over 334 components, all of them in the
  // container (so all go to "update" and every component is upgraded), and
  // 2,000 new packages, six per component.
  Tree world(334, true);
  std::string held = "<packet id=\"{id}\"><data><pkgm>";
  for (int i = 0; i < 1002; ++i) {
    held += "<package><name>." + templateName(i) + "</name><type>rpm</type></package>";
  }
  held += "</pkgm></data></packet>";
  std::vector<std::unique_ptr<Package>> packages;
  int made = 0;
  for (const auto& node : world.tree.manager.components) {
    for (int k = 0; k < 6 && made < 2000; ++k, ++made) {
      packages.emplace_back(new RPMPackage("zf-p" + std::to_string(made), "1:2.0-" + std::to_string(k)));
      node->packages.push_back(packages.back().get());
    }
  }
  AgentLink link(scenarioWith(nodeList(1002), held));
  std::unique_ptr<ZBAgentClient> client = link.client();
  client->checkTemplates(&world.repository, &world.tree.manager, &world.sources);
  std::size_t bytes = 0;
  for (auto _ : state) {
    TiXmlElement packet("packet");
    client->prepareInstallQuery(packet, &world.repository, &world.tree.manager);
    state.PauseTiming();
    std::string printed;
    printed << packet;
    bytes = printed.size() + 1;
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(InstallQuery)->Unit(benchmark::kMillisecond);

void RoundTrip(benchmark::State& state) {
  int answer[2], request[2];
  if (::pipe2(answer, O_CLOEXEC) != 0 || ::pipe2(request, O_CLOEXEC) != 0) std::abort();
  auto gate = std::make_unique<zb::PacketGateImpl>(answer[0], request[1]);
  // The echo agent: every byte goes straight back, until the gate closes.
  std::thread agent([&] {
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::read(request[0], chunk, sizeof chunk);
      if (n <= 0) break;
      writeAll(answer[1], chunk, static_cast<std::size_t>(n));
    }
  });
  const std::string text =
      "<packet id=\"1\" version=\"3.0.3\"><target>pkgm</target><data><pkgm><get_info><package>"
      "<name>zf-a</name><type>rpm</type><distributive>debian-12-x86</distributive></package>"
      "</get_info></pkgm></data></packet>\n";
  for (auto _ : state) {
    gate->write(text);
    benchmark::DoNotOptimize(gate->read());
  }
  gate.reset();
  agent.join();
  ::close(request[0]);
  ::close(answer[1]);
}
BENCHMARK(RoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
