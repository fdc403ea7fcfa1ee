// The yum helper's answer in solve mode: the names of its "- " lines become
// removers in a repository and then "-r" operands of the helper's next
// command line, which runs through the shell as root.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "package_tools/yum/install_yum.h"
#include "core/shell_quote.h"
#include "fuzz/fuzz_support.h"
#include "packages/dependency.h"
#include "packages/repository.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  const std::string answer(reinterpret_cast<const char*>(data), size);
  const std::set<std::string> names = yumSolveRemovals(answer);

  Repository repository(fuzz::emptyRepository());
  for (const std::string& name : names) {
    if (name.find('\n') != std::string::npos) std::abort();
    if (answer.find("- " + name) == std::string::npos) std::abort();
    const Package* remover = repository.addRemoverFor(name);
    if (remover->getType() != 'd' || remover->getObsolete(0) == nullptr ||
        remover->getObsolete(0)->name() != name) {
      std::abort();
    }
  }
  const std::string command = yumHelperCommand({}, "-p", "/tmp/ziradizi3.log", {}, names);
  for (const std::string& name : names) {
    if (command.find(" -r " + shell_operand(name)) == std::string::npos) std::abort();
  }
  return 0;
}
