// The files that `BSDPortsConfigurator` makes from the product's templates:
// the cvsup supfile, "/usr/local/etc/make.conf", "tarvo.install.mk" and the
// pkgtools configuration.

#include <algorithm>
#include <fstream>
#include <ostream>
#include <vector>

#include <boost/format.hpp>
#include <boost/shared_ptr.hpp>

#include "core/checked_pointer"
#include "core/error.h"
#include "package_tools/freebsd_ports/bsd_ports_configurator.h"
#include "package_tools/freebsd_ports/bsd_ports_support.h"
#include "core/exec_cmd.h"
#include "core/fileops.h"
#include "core/progress.h"
#include "core/shell_quote.h"
#include "core/split.h"
#include "core/utils.h"
#include "loader/source_manager.h"
#include "loader/source_tarvo.h"
#include "log/log.h"
#include "messages/messages.h"


namespace {

// Fills in or copies templates to produce the configuration that cvsup, make and the pkgtools
// read. Every writer first asks getTemplatePath for its source, which is either the copy installed
// under "/usr" or one in an extracted product archive. The supfile goes through sed in a shell,
// two files are plain copies, and the pkgtools file is built in memory as Ruby code. Values are
// therefore escaped once for each language that will read them. The supfile must be written before
// cvsup is run, and product archives must be extracted before templates can be found without the
// installed copies.
const char kSupfile[] = "/usr/local/etc/supfile";
const char kLocalMakeConf[] = "/usr/local/etc/make.conf";
const char kTarvoInstallMk[] = "/usr/share/mk/tarvo.install.mk";
// Kept apart from the pkgtools' usual pkgtools.conf, so the administrator's own file is not
// overwritten. PKGTOOLS_CONF is what leads the tools to this one.
const char kPkgtoolsConf[] = "/usr/local/etc/pkgtools.conf.lumrod";
const char kInsertPoint[] = "TARVO_ZIRADIZI_INSERT_POINT_FOR_PKG_SITES_ARRAY";
// Prints one site per line, because readPkgtoolsPkgSites returns the output lines as its list of
// sites.
const char kPkgSitesScript[] =
    "require \"pkgtools\"; init_pkgtools_global; load_config(); "
    "$pkg_sites.map { |i| print i; print \"\\n\"}";

// The first extracted product ports tree that has a "local" directory,
// found once per process.
std::string g_templateRoot;

// One sed expression as a single shell word: the value is escaped for sed
// and the whole is put between single quotes ('\'' for a quote in it).
std::string sedExpression(const std::string& placeholder, std::string value) {
  // Must come before the shell quoting: the shell strips its quotes first, and sed then sees the
  // backslashes added here. A value "a/b" for @@HOST@@ ends as 's/@@HOST@@/a\/b/'. Without a "g"
  // flag, sed replaces the first match on each line.
  BSDPortsConfigurator::escapeForSed(value);
  std::string quoted = "'";
  for (char c : "s/" + placeholder + "/" + value + "/") {
    if (c == '\'') {
      // Closes the quoted part, adds an escaped quote and opens a new part, since a shell has no
      // escape inside single quotes.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// A text between single quotes in Ruby: '\' and ''' escaped.
std::string rubyLiteral(const std::string& text) {
  // The surrounding quotes are left to the caller. The text it's becomes it\'s.
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out;
}

// A sprintf format of Ruby: a literal '%' is "%%".
std::string rubyFormat(const std::string& text) {
  std::string out;
  // Doubling '%' lets sprintf give the text back unchanged: "a%20b" is written as "a%%20b" and
  // comes out as "a%20b".
  for (char c : rubyLiteral(text)) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// A pkgtools value is Ruby code that root's tools evaluate: one with a
// line end of its own is refused.
void checkPkgtoolsValue(const std::string& value) {
  if (!has_control_byte(value)) return;
  throw error(1, 1, 1, 2) << "Failed to create the pkgtools configuration file:\nThe site "
                          << quote_string(value) << " holds a control character.";
}

// Whether the manager holds an updates source.
bool hasUpdatesSource(const SourceManager& sources) {
  return std::any_of(sources.sources.begin(), sources.sources.end(),
                     [](const boost::shared_ptr<Source>& source) {
                       // The cast gives null for a source of another type, so such sources are
                       // passed over.
                       const auto* tarvo = dynamic_cast<const SourceTarvo*>(source.get());
                       return tarvo != nullptr && tarvo->getKind() == 'u';
                     });
}

}  // namespace

std::string BSDPortsConfigurator::getTemplatePath(const std::string& relative) {
  LogStream(3) << "Get full path for template " << relative << std::endl;
  if (relative.empty()) throw INTERNAL_ERROR();
  if (ports_common_installed_) {
    // `relative` must start with '/', as it is appended directly: "/local/etc/make.conf" becomes
    // "/usr/local/etc/make.conf". If that file is absent, the search goes on in the extracted
    // trees.
    const std::string installed = "/usr" + relative;
    if (fileops::exists(installed)) {
      LogStream(3) << "return " << installed << " as existing file" << std::endl;
      return installed;
    }
    LogStream(1) << "Warning: trv-ports-common present in system, but file " << installed
                 << " is not exists" << std::endl;
  }
  // A failed search leaves the root empty, so a later call searches again. Once found, the root
  // serves every later template, and a file missing there is an error even if another tree has it.
  if (g_templateRoot.empty()) {
    try {
      for (const std::string& extracted : extracted_product_) {
        const std::string ports = getCommandOutputLine(
            "find " + shell_operand(extracted) + " -maxdepth 2 -name ports -type d", "");
        // "local" is looked for beside "ports", not inside it: for "/x/ports" the root is "/x" and
        // "/x/local" must exist.
        const std::string parent = fileops::dirname(ports);
        if (!parent.empty() && fileops::exists(parent + "/local")) {
          g_templateRoot = parent;
          break;
        }
      }
    } catch (error& e) {
      bsd_ports::addContext(e, 1, 1, 1, 3,
                            (boost::format(message("err_ports_no_template")) % relative).str());
      throw;
    }
    if (g_templateRoot.empty()) {
      throw error(1, 1, 1, 3)
          << "Can't find any ports archive in build with 'local' directory (where I can get "
             "templates?)";
    }
  }
  const std::string path = g_templateRoot + relative;
  if (!fileops::is_file(path)) {
    throw error(1, 1, 1, 3) << "Can't find template for '" << relative
                            << "' in product's ports archive";
  }
  return path;
}

void BSDPortsConfigurator::escapeForSed(std::string& text) {
  std::string out;
  for (char c : text) {
    // In a sed replacement a bare '&' stands for the matched text, '/' would end the expression
    // and '\' starts an escape.
    if (c == '&' || c == '/' || c == '\\') out += '\\';
    out += c;
  }
  text = out;
}

void BSDPortsConfigurator::writeSupfile() {
  const std::string templ = getTemplatePath("/local/etc/supfile.templ");
  const checked_pointer<SourceManager> sources(source_manager_);
  const std::string host = cvsup_host_;
  const std::string prefix = fileops::dirname(portsdir_);
  // The archive's own date applies when the tree comes from the build's ports archive. Otherwise
  // "." asks cvsup for the latest revisions.
  const std::string date =
      ports_tarball_ == build_ports_archive_ ? sources->portsArchiveDate : std::string(".");
  try {
    fileops::create_directory(fileops::dirname(kSupfile));
    // escapeForSed handles three characters and no line end, which would split the sed expression,
    // so control bytes are refused before the command is put together.
    bsd_ports::refuseControlBytes(host);
    bsd_ports::refuseControlBytes(prefix);
    bsd_ports::refuseControlBytes(date);
    bsd_ports::run("sed -e " + sedExpression("@@HOST@@", host) + " -e " +
                       sedExpression("@@PREFIX@@", prefix) + " -e " +
                       sedExpression("@@DATE@@", date) + " " + shell_operand(templ) + " > " +
                       kSupfile,
                   false, true);
  } catch (error& e) {
    bsd_ports::addContext(e, 4, 1, 1, 2,
                          (boost::format(message("err_cvsup_create")) % kSupfile % templ).str());
    throw;
  }
}

void BSDPortsConfigurator::runCvsup() {
  bsd_ports::step("updating_ports");
  try {
    // Reads the file that writeSupfile made, so that call has to come first.
    bsd_ports::run(std::string("cvsup ") + kSupfile, false, true);
  } catch (error& e) {
    bsd_ports::addContext(e, 4, 1, 1, 2, message("err_cvsuping"));
    throw;
  }
  bsd_ports::logDone();
}

void BSDPortsConfigurator::installMakeConfTemplate() {
  installTemplate("/local/etc/make.conf", kLocalMakeConf, "err_mkconf_tmpl_inst");
}

void BSDPortsConfigurator::installTarvoInstallMk() {
  // A run whose product ports deployment was skipped (done within the
  // hour) has no extracted tree: the template found otherwise (the one
  // ports-common installed) serves.
  installTemplate("/share/mk/tarvo.install.mk", kTarvoInstallMk, "err_pim_install");
}

void BSDPortsConfigurator::installTemplate(const std::string& relative, const char* target,
                                           const char* contextKey) {
  const std::string from = getTemplatePath(relative);
  // With ports-common installed, the template found can be the target itself. Going on would
  // remove the file and then try to copy it from itself.
  if (from == target) return;
  try {
    fileops::create_directory(fileops::dirname(target));
    fileops::remove(target);
    fileops::copy_file(from, target);
  } catch (error& e) {
    // The message behind `contextKey` needs exactly one placeholder, as boost::format throws by
    // default on a wrong number of arguments.
    bsd_ports::addContext(e, 4, 1, 1, 2, (boost::format(message(contextKey)) % target).str());
    throw;
  }
}

void BSDPortsConfigurator::preparePkgtoolsConf() {
  LogStream(3) << "Prepare pkgtools.conf file..." << std::endl;
  const std::string templ = getTemplatePath("/local/etc/pkgtools.conf.templ");
  fileops::create_directory(fileops::dirname(kPkgtoolsConf));

  std::string release;
  try {
    release = getCommandOutputLine("uname", "-r");
  } catch (error& e) {
    bsd_ports::addContext(e, 4, 1, 1, 2, message("err_sysrelease"));
    throw;
  }
  std::string number;
  // Reads up to the first '-': "6.2-RELEASE" gives "6_2". A release with no digit or dot before it
  // gives nothing and ends the run.
  for (char c : release) {
    if (c == '-') break;
    if (c >= '0' && c <= '9') number += c;
    if (c == '.') number += '_';
  }
  if (number.empty()) throw error(4, 1, 1, 2) << message("err_sysrelease2");
  try {
    getCommandOutputLine("uname", "-m");
  } catch (error& e) {
    bsd_ports::addContext(e, 4, 1, 1, 2, message("err_sysarch"));
    throw;
  }

  std::ifstream in(templ);
  if (!in) {
    throw error(4, 1, 1, 2) << boost::format(message("err_pktools_tmpl")) % templ;
  }
  const checked_pointer<SourceManager> sources(source_manager_);
  std::vector<std::string> productUrls = sources->getBuildUrls();
  if (hasUpdatesSource(*sources)) {
    for (const std::string& url : sources->getUpdatesUrls()) productUrls.push_back(url);
  }
  std::vector<std::string> sites;
  // Sites already configured on the machine come before those from the settings, and are left out
  // when the system ports come from the build.
  if (!sysports_from_build_) sites = readPkgtoolsPkgSites();
  for (const std::string& site : split_space_separated(settings_.freeBsd.pkgSites))
    sites.push_back(site);

  // The whole file is made and checked first: a bad template or value
  // leaves the file of the last run as it was.
  std::string text;
  bool substituted = false;
  bool login = false;
  for (std::string line; std::getline(in, line);) {
    // The whole line holding the marker is replaced, including other text on it. Other lines are
    // copied as they are.
    if (line.find(kInsertPoint) == std::string::npos) {
      text += line + "\n";
      continue;
    }
    if (substituted) {
      throw error(1, 1, 1, 3) << boost::format(message("err_pkg_tools_mlt")) % templ;
    }
    substituted = true;
    text += "  PKG_SITES = [\n";
    for (const std::string& url : productUrls) {
      checkPkgtoolsValue(url);
      login = login || bsd_ports::holdsLogin(url);
      text += "    sprintf('" + rubyFormat(url + "/packages/") + "', OS_PLATFORM),\n";
    }
    for (const std::string& site : sites) {
      checkPkgtoolsValue(site);
      login = login || bsd_ports::holdsLogin(site);
      // These are plain literals that do not pass through sprintf, so '%' must stay single here,
      // unlike in the product URLs above.
      text += "    '" + rubyLiteral(site) + "',\n";
    }
    text += "  ]\n";
  }
  if (!substituted) {
    throw error(1, 1, 1, 3) << boost::format(message("err_pktools_nosubst")) % templ;
  }
  try {
    // Made anew whatever stood at the name; root's alone while a site
    // carries a login.
    fileops::write_private_file(kPkgtoolsConf, text, login ? 0600 : 0644);
  } catch (error&) {
    throw error(4, 1, 1, 2) << boost::format(message("err_pkgtools_wrt")) % kPkgtoolsConf;
  }
  // Set after the write has succeeded, so a failed run does not point the tools at a file it could
  // not make.
  set_env("PKGTOOLS_CONF", kPkgtoolsConf);
}

std::vector<std::string> BSDPortsConfigurator::readPkgtoolsPkgSites() {
  try {
    return getCommandOutput("ruby", "-e " + shell_quote(kPkgSitesScript));
  } catch (const error&) {
    // A cancelled run has to stop here. Any other failure just means no extra sites, so an empty
    // list is returned.
    if (Progress::isCancelled()) throw;
    LogStream(2) << "Can't read binary package sources from pkgtools.conf" << std::endl;
    return std::vector<std::string>();
  }
}
