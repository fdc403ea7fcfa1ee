/*
 * Fills a package object from a FreeBSD port by running make in the port's directory and scanning
 * its Makefile, and writes the port's chosen build options to disk. readInfo joins the stored
 * ports directory with the file name and runs the two readers in turn. The make run also supplies
 * the options file path and package name that writeOptions needs later, so writing before a read
 * only logs a warning. Failures are thrown as error objects with four codes and mostly a catalogue
 * message; a Makefile without a revision line is only logged.
 */
#include "packages/pkg_package.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/shell_quote.h"
#include "core/utils.h"
#include "core/version.h"
#include "log/log.h"
#include "messages/messages.h"

namespace {

// Checks the half-open range [begin, end) of the text, so the caller needs no substring copies. An
// empty range is refused.
bool isOriginPart(const std::string& text, std::string::size_type begin, std::string::size_type end) {
  if (begin >= end) return false;
  auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  // The first character is held to a stricter rule than the rest: a part such as "-f" or ".." is
  // refused although its characters are allowed further on.
  if (!alnum(text[begin])) return false;
  for (std::string::size_type i = begin; i < end; ++i) {
    const char c = text[i];
    if (!alnum(c) && c != '.' && c != '_' && c != '+' && c != '@' && c != '-') return false;
  }
  return true;
}

// The catalogue text must take exactly one argument, since boost::format throws when the number of
// arguments does not fit the placeholders.
std::string format(const char* key, const std::string& argument) {
  return (boost::format(Messages::getMessage(key)) % argument).str();
}

}  // namespace

bool is_port_origin(const std::string& text) {
  const std::string::size_type slash = text.find('/');
  // For "lang/perl5.8" the slash is at 4, so the parts checked below are [0, 4) and [5, 12). A
  // second slash refuses the text.
  if (slash == std::string::npos || text.find('/', slash + 1) != std::string::npos) return false;
  return isOriginPart(text, 0, slash) && isOriginPart(text, slash + 1, text.size());
}

PkgPackage::PkgPackage(const std::string& name, const std::string& versionText) : Package(name, versionText) {}

PkgPackage::~PkgPackage() = default;

void PkgPackage::setDirectory(const std::string& directory) {
  if (!fileops::is_directory(directory)) {
    throw error(3, 1, 2, 3) << "PkgPackage: can't set directory " << directory << ": no such directory";
  }
  portsDir_ = directory;
}

void PkgPackage::readInfo() {
  if (!hasFilename()) throw INTERNAL_ERROR();
  const std::string path = getFilename();
  if (portsDir_.empty()) {
    throw error(3, 1, 2, 3) << "Unable to create FreeBSD port package from " << path << ": portsdir undefined.";
  }
  // The version goes first because it checks that the directory and Makefile exist; if it throws,
  // the build time is left untouched.
  readPortVersion(path);
  readPortTime(path);
}

void PkgPackage::readPortVersion(const std::string& path) {
  const std::string dir = portsDir_ + "/" + path;
  if (!fileops::is_directory(dir)) throw error(1, 1, 1, 2) << format("err_get_port_version", dir);
  if (!fileops::is_file(dir + "/Makefile")) throw error(1, 1, 1, 2) << format("err_port_makefile", dir);

  // MAKE_CMD is the administrator's own choice of make program (it may
  // carry options), so it goes into the command as it is.
  const char* makeCmd = std::getenv("MAKE_CMD");
  const std::string make = makeCmd != nullptr && *makeCmd != '\0' ? makeCmd : "make";
  // The order of the -V options fixes the indexes used below. A variable with no value still
  // prints an empty line, so the later ones keep their places.
  const std::vector<std::string> lines = getCommandOutput(
      "cd " + shell_operand(dir) + " && " + make +
          " -V PORTNAME -V PORTVERSION -V PORTREVISION -V PORTEPOCH -V OPTIONSFILE -V PKGNAME",
      "");
  // Checked before any field is set, so short output leaves the package as it was.
  if (lines.size() < 6) throw error(4, 1, 1, 2) << format("err_pkg_readinfo", dir);

  setName(lines[0].c_str());
  const std::string& portVersion = lines[1];
  const std::string& revision = lines[2];
  const std::string& epoch = lines[3] == "0" ? std::string() : lines[3];
  // Epoch "2", version "5.8.8" and revision "1" give "2:5.8.8-1"; with epoch "0" the result is
  // "5.8.8-1".
  std::string versionText = epoch.empty() ? portVersion : epoch + ":" + portVersion;
  if (!revision.empty()) versionText += "-" + revision;
  // A fresh version, so that nothing of the placeholder (or of an earlier
  // read) survives in the fields the text does not set.
  replaceVersion(std::make_unique<Version>(versionText).release());
  optionsFile_ = lines[4];
  pkgName_ = lines[5];
}

void PkgPackage::readPortTime(const std::string& path) {
  const std::string makefile = portsDir_ + "/" + path + "/Makefile";
  std::ifstream in(makefile);
  if (!in) throw error(4, 1, 1, 2) << format("err_open_port_makefile", makefile);

  // Whole lines, however long: a long line before the revision line does
  // not hide it, and no piece of a line is taken for one.
  std::string line;
  while (std::getline(in, line)) {
    // Zeroed anew for each line, so numbers from a partly matching line do not carry over.
    std::tm when{};
    // The "%*s" fields are skipped and not counted, so a full match of the date and time returns
    // 6.
    if (std::sscanf(line.c_str(), "%*s $FreeBSD: %*s %*s %d/%d/%d %d:%d:%d %*s Exp $", &when.tm_year, &when.tm_mon,
                    &when.tm_mday, &when.tm_hour, &when.tm_min, &when.tm_sec) != 6) {
      continue;
    }
    // std::tm counts years from 1900 and months from 0: 2006/03 becomes 106 and 2.
    when.tm_year -= 1900;
    when.tm_mon -= 1;
    // A negative value lets mktime work out whether daylight saving time applied on that date.
    when.tm_isdst = -1;
    setBuildTime(static_cast<std::uint64_t>(std::mktime(&when)));
    return;
  }
  LogStream(1) << Messages::getMessage("err_port_mtime") << makefile << std::endl;
}

bool isPortOptionName(const std::string& name) {
  // The emptiness test is needed because all_of is true for an empty range.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

void PkgPackage::writeOptions(const options_t& options) {
  if (optionsFile_.empty()) {
    LogStream(0) << "Warning: can't write options for " << getName() << ": port_options_file not defined\n";
    return;
  }
  {
    LogStream log(2);
    log << "Write options for " << getName() << " ";
    for (const auto& option : options) log << " '" << option.first << "=" << option.second << "'";
    log << "\n";
  }
  try {
    std::string text =
        "# This file is auto-generated by Holvantis ziradizi in the same format with 'make config' do.\n"
        "# No user-servicable parts inside!\n"
        "# Options for " +
        std::string(getName()) + getVersion().getVersionPart() + "\n" + "_OPTIONS_READ=" + pkgName_ + "\n";
    // Every value is checked before the file is opened: a half-written
    // options file would build the port with part of its options.
    for (const auto& option : options) {
      // The name becomes part of a make variable that root's port build
      // reads: a line end or make syntax in it would add directives.
      if (!isPortOptionName(option.first)) {
        throw error(1, 1, 1, 3) << "Unexpected option name: " << quote_string(option.first);
      }
      // "SSL" set to "on" gives "WITH_SSL=true"; set to "off" it gives "WITHOUT_SSL=true".
      if (option.second == "on") {
        text += "WITH_" + option.first + "=true\n";
      } else if (option.second == "off") {
        text += "WITHOUT_" + option.first + "=true\n";
      } else {
        throw error(1, 1, 1, 3) << format("err_port_bad_option", option.second);
      }
    }

    const std::string::size_type slash = optionsFile_.rfind('/');
    // A bare file name or one directly under "/" has no parent directory to create.
    if (slash != std::string::npos && slash > 0) {
      const std::string directory = optionsFile_.substr(0, slash);
      if (!fileops::exists(directory)) fileops::create_directory(directory);
    }
    // "w" empties an existing file; "e" closes the descriptor on exec, so child programs do not
    // inherit it.
    FILE* file = std::fopen(optionsFile_.c_str(), "we");
    if (file == nullptr) throw error(4, 1, 1, 2) << format("err_port_mk_options_file", optionsFile_);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Closed even after a short write, so the handle is not leaked. Buffered data may fail only
    // here, hence both results are tested.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) throw error(4, 1, 1, 2) << format("err_options_write", optionsFile_);
  } catch (error& e) {
    // The context is added to the caught object itself, and the bare throw passes that same object
    // on.
    e.pushMessage(4, 1, 1, 2) << format("err_port_mk_options", getFilename());
    throw;
  }
}
