// The web interface's hot paths: one request and one answer over the real
// socket (the front end's sendRequest against the back end's wait, read
// and answer in a thread of its own), and the base64 data answer.
//
//   BM_RoundTrip/1024       200-byte request, 1 KiB answer: expect well
//                           over 10,000 round trips per second
//   BM_RoundTrip/2097152    a 2 MiB answer: expect under 20 ms
//   BM_SendData/1048576     sendData of 1 MiB: expect under 10 ms
//   BM_SendProgress/0, /1   the progress answer with a full console capture
//                           (262144 bytes) through text_to_html (0) or
//                           json_html_string (1), printed as sent: expect
//                           under 20 ms

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <tinyxml.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>

#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/products_progress.h"
#include "core/utils.h"
#include "log/log.h"
#include "webserver/transport/transport.h"
#include "webui/backend_protocol.h"

namespace {

const std::string kStop = "stop";

// A back end over a scratch socket that answers every request with a
// document of `answerBytes` text, until the request "stop".
class ServingBackEnd {
 public:
  explicit ServingBackEnd(std::size_t answerBytes) {
    char pattern[] = "/tmp/webui-bench.XXXXXX";
    directory_ = ::mkdtemp(pattern);
    settings_.socketPath = directory_ + "/socket";
    handle_ = new WebUiTransport(1, settings_);
    answer_.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
    auto* root = new TiXmlElement("ziradizi");
    root->SetAttribute("status", "ok");
    root->LinkEndChild(new TiXmlText(std::string(answerBytes, 'a')));
    answer_.LinkEndChild(root);
    server_ = std::thread([this] {
      for (;;) {
        handle_->waitRequest();
        const bool stop = handle_->getRequest() == kStop;
        handle_->sendAnswer(answer_);
        if (stop) return;
      }
    });
  }
  ~ServingBackEnd() {
    handle_->sendRequest(kStop);
    server_.join();
    delete handle_;
    ::rmdir(directory_.c_str());
  }

  WebUiTransport& handle() { return *handle_; }

 private:
  std::string directory_;
  WebUiTransport::Settings settings_;
  WebUiTransport* handle_;
  TiXmlDocument answer_;
  std::thread server_;
};

void BM_RoundTrip(benchmark::State& state) {
  Log::setConsoleThreshold(-1);
  ServingBackEnd backEnd(static_cast<std::size_t>(state.range(0)));
  const std::string request =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><request><command "
      "value=\"get_progress_delta\" session_id=\"" +
      std::string(90, 's') + "\"/></request>";
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string answer = backEnd.handle().sendRequest(request);
    bytes += answer.size();
    benchmark::DoNotOptimize(answer.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_RoundTrip)
    ->Arg(1024)
    ->Arg(2 * 1024 * 1024)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_SendData(benchmark::State& state) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 131 + 7);
  BackendProtocol protocol;
  for (auto _ : state) {
    protocol.startAnswer();
    protocol.sendData(bytes);
    benchmark::DoNotOptimize(&protocol.answerRoot());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SendData)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

void BM_SendProgress(benchmark::State& state) {
  // Console text as installations write it: lines of words, with the
  // characters that both converters escape.
  std::string capture;
  while (capture.size() < 262144) {
    capture += "Installing zf-base-1.0-2.i386 <done> & \"ok\" \\ 100%\r\n";
  }
  capture.resize(262144);
  auto release = boost::make_shared<Release>(boost::make_shared<Product>("tarvo", "Tarvo"),
                                             "TARVO_1", "Tarvo 1.0", "1.0", "0");
  release->actuality = Release::ACTUAL;
  release->update_mode = Release::MODE_INSTALL;
  const std::vector<ProductsProgress::ReleaseProgress> entries = {{release, 2, 40}};
  const bool delta = state.range(0) == 1;
  BackendProtocol protocol;
  std::size_t bytes = 0;
  for (auto _ : state) {
    protocol.startAnswer();
    protocol.sendProgress(entries, delta ? json_html_string(capture) : text_to_html(capture),
                          false, false, nullptr, nullptr);
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    protocol.answerRoot().Accept(&printer);
    bytes += printer.Size();
    benchmark::DoNotOptimize(printer.CStr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SendProgress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
