/*
 * Serves the preferences form and carries its values between the browser and the back end, with
 * WebPreferences as the record in the middle. preferencesPage hands askBackend both the get
 * request and readPreferencesForm, the handler for a submitted form, which fills a record from the
 * post data and sends it on as XML. The answer is read by readPreferences into a fresh record, and
 * fillPageVars turns that into the template's variables. Field errors travel the same way:
 * readFieldError clears the record's allValid flag, which later brings up the warning above the
 * form.
 */
#include "webserver/pages/preferences.h"

#include <tinyxml.h>

#include <string>

#include "core/tinybind.h"
#include "core/utils.h"
#include "messages/messages.h"
#include "webserver/pages/escape.h"
#include "webserver/pages/exchange.h"
#include "webserver/pages/form_value.h"
#include "webserver/pages/login.h"
#include "webserver/pages/page_forms.h"
#include "webserver/pages/page_frame.h"
#include "webserver/pages/pages.h"
#include "webserver/pages/reply.h"

namespace {

// The page's own head elements and content inside the shared frame.
const char kPreferencesHead[] = R"PAGE(  <script type="text/javascript" src="/js/gui.js"></script>
  <script type="text/javascript">
  //<![CDATA[
    function setDisplay(id, shown) {
      var e = document.getElementById(id);
      if (e) e.style.display = shown ? 'block' : 'none';
    }
    function doSrcType(ctl) {
      if (!ctl) return;
      setDisplay('mirror_url', ctl.value == 'mirror');
      setDisplay('source_path', ctl.value == 'local');
      setDisplay('target_dir', ctl.value != 'local');
      setDisplay('proxy_use', ctl.value != 'local');
    }
    function doPortsSource(ctl) {
      if (!ctl || !ctl.checked) return;
      if (ctl.value == 'system_ports') {
        setDisplay('tarball', false);
        setDisplay('portsdir', false);
      } else if (ctl.value == 'product_ports') {
        setDisplay('tarball', false);
        setDisplay('portsdir', true);
      } else if (ctl.value == 'custom_ports') {
        setDisplay('tarball', true);
        setDisplay('portsdir', true);
      }
    }
    function switchCvsup(ctl) {
      var url = document.getElementById('cvsurl');
      if (url) url.disabled = !ctl.checked;
    }
    function doOnloadTune() {
      doSrcType(document.getElementById('srctype'));
      doOnOff(document.getElementById('proxy_auth_ctl'), 'proxy-auth');
      doOnOff(document.getElementById('use_proxy'), 'proxyBlock');
      var radios = ['system_ports', 'product_ports', 'custom_ports'];
      for (var i = 0; i < radios.length; i++) {
        var radio = document.getElementById(radios[i]);
        if (radio) doPortsSource(radio);
      }
      var cvsup = document.getElementById('cvsup');
      if (cvsup) switchCvsup(cvsup);
    }
  //]]>
  </script>
)PAGE";
// Names in braces with an at sign match keys of PageVars, mostly set by fillPageVars, so a name
// changed here must change there too. The conditional blocks start with display none and are
// revealed by doOnloadTune; inputs hidden this way are still submitted, so switching the source
// type does not lose the other addresses. The two freebsd marks can become the ends of an HTML
// comment around the ports field set, so no other HTML comment may be placed between them.
const char kPreferencesContent[] = R"PAGE(    <form method="post" action="" name="">
{@csrf_token}
{@warning_msg}
      <fieldset>
        <legend>{web_product_source}</legend>
        <div class="label">{web_download_from}
          <select id="srctype" name="srctype" onclick="doSrcType(this)" onchange="doSrcType(this)">
{@source_types}          </select>
        </div>
        <div id="mirror_url" style="display: none">
          <div class="{@mirror_url_status}">{web_mirror_url} <b>*</b>
            <input type="text" class="input-text" name="mirror_url" value="{@mirror_url}" />
          </div>
{@mirror_url_errmsg}
        </div>
        <div id="source_path" style="display: none">
          <div class="{@source_path_status}">{web_local_path}  <b>*</b>
            <input type="text" class="input-text" name="source_path" value="{@source_path}" />
          </div>
{@source_path_errmsg}
        </div>
        <div id="target_dir" style="display: none">
          <div class="{@target_path_status}">{web_storage_directory} <b>*</b>
            <input type="text" class="input-text" name="target_path" value="{@target_path}" />
          </div>
{@target_path_errmsg}
        </div>
        <div id="proxy_use" style="display: none">
          <div class="label">
            <input type="checkbox" class="chbox" name="use_proxy" value="true" {@use_proxy} id="use_proxy" onclick="doOnOff(this, 'proxyBlock')" />
            {web_proxy_using}
          </div>
          <div id="proxyBlock" style="display: none">
            <div class="{@proxy_status}">{web_proxy_address}
              <input type="text" class="input-text" name="proxy_host" value="{@proxy_host}" /> :
              <input type="text" class="input-text field-small" name="proxy_port" value="{@proxy_port}" />
            </div>
{@proxy_errmsg}
            <div class="label">
              <input type="checkbox" class="chbox" name="proxy_auth" value="true" {@proxy_auth} id="proxy_auth_ctl" onclick="doOnOff(this, 'proxy-auth')" />
              {web_proxy_auth}
            </div>
            <div id="proxy-auth" style="display: none">
              <div class="{@proxy_auth_status}">{web_login}
                <input type="text" class="input-text" name="proxy_user" value="{@proxy_user}" />
                {web_password}
                <input type="password" class="input-text" name="proxy_pwd" autocomplete="new-password" {@proxy_pwd_placeholder}/>
              </div>
{@proxy_auth_errmsg}
            </div>
          </div>
        </div>
      </fieldset>
{@freebsd_specific_begin}
      <fieldset>
        <legend>{web_freebsd_ports}</legend>
        <div class="label">{web_ports_snapshot}<br />
          <input type="radio" class="radio" name="snapshot" value="system_ports" id="system_ports" {@use_system_ports} onclick="doPortsSource(this)" /> located at the current system <br />
          <input type="radio" class="radio" name="snapshot" value="product_ports" id="product_ports" {@use_product_ports} onclick="doPortsSource(this)" /> shipped with the product <br />
          <input type="radio" class="radio" name="snapshot" value="custom_ports" id="custom_ports" {@use_custom_ports} onclick="doPortsSource(this)" /> from custom location <br />
        </div>
        <div id="tarball" style="display: none">
          <div class="{@tarball_url_status}">{web_ports_tarball} <b>*</b>
            <input type="text" class="input-text" name="tarball_url" value="{@tarball_url}" />
          </div>
{@tarball_url_errmsg}
        </div>
        <div id="portsdir" style="display: none">
          <div class="{@ports_dir_status}">{web_ports_unpack_dir} <b>*</b>
            <input type="text" class="input-text" name="ports_dir" value="{@ports_dir}" {@readonly_ports_dir}/>
          </div>
{@ports_dir_errmsg}
        </div>
        <div class="{@cvsup_status}">{web_ports_cvsup}
          <input type="checkbox" class="chbox" name="cvsup" value="true" {@do_cvsup} id="cvsup" onclick="switchCvsup(this)" />
          {web_ports_cvsup_url}
          <input type="text" class="input-text" name="cvsup_url" value="{@cvsup_url}" disabled="true" id="cvsurl" />
        </div>
{@cvsup_errmsg}
        <div class="{@mso_status}">{web_mastersite_override}
          <textarea name="master_site_override" rows="3" cols="30">{@master_site_override}</textarea>
          <span class="description">{web_mastersite_hint}</span>
        </div>
{@mso_errmsg}
      </fieldset>
{@freebsd_specific_end}
      <fieldset>
        <legend>{web_installer_settings}</legend>
        <div class="label">{web_interface_language}
{@language_selector}
        </div>
      </fieldset>
      <div class="button-container">
        <span class="required"><b>*</b> {web_required_preferences}</span>
        <button type="submit" {@submit_disabled}><span>{web_save_preferences}</span></button>
        <a href="summary.html">{web_discard_changes}</a>
      </div>
    </form>
)PAGE";

}  // namespace

const std::string& preferencesTemplate() {
  // Built on the first call and shared by later requests, so nothing that belongs to one request
  // may go in; such data reaches the page through PageVars.
  static const std::string page =
      framedDocument(kXmlDeclaration, kHeadIndent,
                     pageStyleSheets(kHeadIndent) + pageTitle(kHeadIndent) + kPreferencesHead,
                     " onload=\"doOnloadTune()\"",
                     framedPageBody("", "{web_short_intro}", pageTabs(false), kPreferencesContent, false));
  return page;
}

namespace {

const char* attribute(const TiXmlElement* element, const char* name) {
  return element->Attribute(name);
}

// `field` := the attribute when present.
void readAttribute(const TiXmlElement* element, const char* name, std::string& field) {
  // An attribute that is present but empty does overwrite the field; an absent one leaves the
  // default or earlier value.
  if (const char* value = attribute(element, name)) field = value;
}

// `field` := whether the attribute is exactly "true", when present.
void readFlag(const TiXmlElement* element, const char* name, bool& field) {
  // The comparison is exact, so 1 or True counts as false.
  if (const char* value = attribute(element, name)) field = std::string(value) == "true";
}

void readSource(const TiXmlElement* source, WebPreferences& prefs) {
  const char* type = attribute(source, "type");
  // Without a type the children are not read either, and the record keeps its defaults.
  if (type == nullptr) return;
  const std::string value = type;
  // An unknown word leaves sourceType unchanged. These words must agree with preferencesRequest;
  // the form's own word for type 0, in sourceTypeOptions, is a different one.
  if (value == "tarvo") prefs.sourceType = 0;
  else if (value == "mirror") prefs.sourceType = 1;
  else if (value == "local") prefs.sourceType = 2;
  for (const TiXmlElement* child = source->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const std::string name = child->ValueStr();
    // Mirror, local path and target are read whatever the type is, so the form can offer the
    // stored values when the user switches.
    if (name == "mirror") {
      readAttribute(child, "src", prefs.mirrorUrl);
      prefs.mirrorValid = readFieldError(child, prefs.mirrorError, prefs);
    } else if (name == "source") {
      readAttribute(child, "path", prefs.sourcePath);
      prefs.sourcePathValid = readFieldError(child, prefs.sourcePathError, prefs);
    } else if (name == "target") {
      readAttribute(child, "path", prefs.targetPath);
      prefs.targetPathValid = readFieldError(child, prefs.targetPathError, prefs);
    }
  }
}

void readProxy(const TiXmlElement* proxy, WebPreferences& prefs) {
  readFlag(proxy, "use", prefs.useProxy);
  readAttribute(proxy, "host", prefs.proxyHost);
  readAttribute(proxy, "port", prefs.proxyPort);
  if (const TiXmlElement* auth = proxy->FirstChildElement("auth")) {
    readFlag(auth, "use", prefs.proxyAuth);
    readAttribute(auth, "user", prefs.proxyUser);
    // A stored password is never taken into the page, even when an answer
    // carries one; only whether one is set.
    readFlag(auth, "password_set", prefs.proxyPasswordSet);
    // readFieldError looks at direct children, so an error inside auth marks the login fields and
    // is not taken for an error of the proxy address below.
    prefs.authValid = readFieldError(auth, prefs.authError, prefs);
  }
  prefs.proxyValid = readFieldError(proxy, prefs.proxyError, prefs);
}

void readPorts(const TiXmlElement* ports, WebPreferences& prefs) {
  if (const char* use = attribute(ports, "use")) {
    const std::string value = use;
    // An unknown or absent word leaves the 3 set by readPreferences, and the ports block stays off
    // the page.
    if (value == "system") prefs.portsSource = 0;
    else if (value == "product") prefs.portsSource = 1;
    else if (value == "custom") prefs.portsSource = 2;
    else if (value == "not_supported") prefs.portsSource = 3;
  }
  for (const TiXmlElement* child = ports->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const std::string name = child->ValueStr();
    if (name == "tarball") {
      readAttribute(child, "src", prefs.portsTarball);
      prefs.tarballValid = readFieldError(child, prefs.tarballError, prefs);
    } else if (name == "target") {
      readAttribute(child, "path", prefs.portsDir);
      // The back end marks an existing directory read-only="true" and
      // writes no marker otherwise.
      const char* readOnly = attribute(child, "read-only");
      // readFlag would not do here: it keeps the old value when the attribute is absent, and
      // portsDirReadOnly starts as true, so a missing marker would leave the field locked.
      prefs.portsDirReadOnly = readOnly != nullptr && std::string(readOnly) == "true";
      prefs.portsDirValid = readFieldError(child, prefs.portsDirError, prefs);
    } else if (name == "cvsup") {
      readFlag(child, "use", prefs.useCvsup);
      readAttribute(child, "from", prefs.cvsupUrl);
      prefs.cvsupValid = readFieldError(child, prefs.cvsupError, prefs);
    } else if (name == "master_site_override") {
      // Can throw tinybind::err with the record partly filled; preferencesPage catches it and
      // resets the record.
      prefs.masterSiteOverride = tinybind::optionalText(child);
      prefs.masterSiteValid = readFieldError(child, prefs.masterSiteError, prefs);
    }
  }
}

// The three variables of one field: value (escaped), status class, message.
void setField(PageVars& vars, const char* name, const std::string& value) {
  // The values land inside quoted attributes and a textarea, where an unescaped quote or angle
  // bracket could end the field early.
  vars[name] = htmlEscape(value);
}
void setValidity(PageVars& vars, const char* status, const char* message, bool valid,
                 const std::string& error) {
  vars[status] = valid ? "label" : "label form-error";
  // The error is ready markup whose text readFieldError has escaped; escaping it again would show
  // the tags as text.
  vars[message] = valid ? std::string() : error;
}

const char* checkedIf(bool on) { return on ? "checked" : ""; }

void fillPageVars(const WebPreferences& prefs, bool havePreferences,
                  const std::string& errorText, const std::string& warningText, PageVars& vars) {
  languageSelector(vars["language_selector"], false);
  sourceTypeOptions(vars["source_types"], prefs.sourceType);
  int portsSource = prefs.portsSource;
  // Without settings from the back end the record holds mere defaults. Disabling the button keeps
  // them from being saved over the stored settings, and 3 takes the ports block off the page.
  if (!havePreferences) {
    portsSource = 3;
    vars["submit_disabled"] = "disabled";
  }
  vars["freebsd_specific_begin"] = "";
  vars["freebsd_specific_end"] = "";
  vars["warning_msg"] = prefs.allValid ? std::string()
                                       : "<div class=\"msg-warning\">" +
                                             Messages::getMessage("web_bad_fields_values") +
                                             "</div>\n";
  setField(vars, "mirror_url", prefs.mirrorUrl);
  setValidity(vars, "mirror_url_status", "mirror_url_errmsg", prefs.mirrorValid, prefs.mirrorError);
  setField(vars, "source_path", prefs.sourcePath);
  setValidity(vars, "source_path_status", "source_path_errmsg", prefs.sourcePathValid,
              prefs.sourcePathError);
  setField(vars, "target_path", prefs.targetPath);
  setValidity(vars, "target_path_status", "target_path_errmsg", prefs.targetPathValid,
              prefs.targetPathError);
  setField(vars, "proxy_host", prefs.proxyHost);
  setField(vars, "proxy_port", prefs.proxyPort);
  setValidity(vars, "proxy_status", "proxy_errmsg", prefs.proxyValid, prefs.proxyError);
  setField(vars, "proxy_user", prefs.proxyUser);
  vars["proxy_pwd_placeholder"] = prefs.proxyPasswordSet ? "placeholder=\"********\" " : "";
  setValidity(vars, "proxy_auth_status", "proxy_auth_errmsg", prefs.authValid, prefs.authError);
  setField(vars, "tarball_url", prefs.portsTarball);
  setValidity(vars, "tarball_url_status", "tarball_url_errmsg", prefs.tarballValid,
              prefs.tarballError);
  setField(vars, "ports_dir", prefs.portsDir);
  setValidity(vars, "ports_dir_status", "ports_dir_errmsg", prefs.portsDirValid,
              prefs.portsDirError);
  setField(vars, "cvsup_url", prefs.cvsupUrl);
  setValidity(vars, "cvsup_status", "cvsup_errmsg", prefs.cvsupValid, prefs.cvsupError);
  setField(vars, "master_site_override", prefs.masterSiteOverride);
  setValidity(vars, "mso_status", "mso_errmsg", prefs.masterSiteValid, prefs.masterSiteError);
  vars["use_proxy"] = checkedIf(prefs.useProxy);
  vars["proxy_auth"] = checkedIf(prefs.proxyAuth);
  vars["do_cvsup"] = checkedIf(prefs.useCvsup);
  vars["use_system_ports"] = checkedIf(portsSource == 0);
  vars["use_product_ports"] = checkedIf(portsSource == 1);
  vars["use_custom_ports"] = checkedIf(portsSource == 2);
  // Turns the ports field set into an HTML comment, so its inputs do not exist for the browser and
  // are not posted. readPreferencesForm then matches no snapshot value and falls back to 3, and
  // preferencesRequest leaves the ports element out: the unsupported state survives a save.
  if (portsSource == 3) {
    vars["freebsd_specific_begin"] = "<!--";
    vars["freebsd_specific_end"] = "-->";
  }
  // Readonly, not disabled: a readonly field is still submitted, so a save
  // keeps the ports directory.
  vars["readonly_ports_dir"] = prefs.portsDirReadOnly ? "readonly=\"readonly\" " : "";
  // An error takes precedence over a warning, and with neither the variable is not set here. The
  // error is plain text and escaped at this point; the warning is inserted as it stands, so it
  // must arrive as finished HTML.
  if (!errorText.empty()) {
    vars["error_message"] = "    <div class=\"msg-error\">" + htmlEscape(errorText) + "</div>\n";
  } else if (!warningText.empty()) {
    vars["error_message"] = "    <div class=\"msg-warning\">" + warningText + "</div>\n";
  }
}

}  // namespace

bool readFieldError(const TiXmlElement* element, std::string& errorText, WebPreferences& prefs) {
  const TiXmlElement* errorElement = element->FirstChildElement("error");
  if (errorElement == nullptr) return true;
  // Takes the first text node and leaves errorText alone when there is none; the field counts as
  // invalid in both cases.
  for (const TiXmlNode* node = errorElement->FirstChild(); node != nullptr;
       node = node->NextSibling()) {
    if (const TiXmlText* text = node->ToText()) {
      errorText = "<div class=\"form-error-description\">" + htmlEscape(text->ValueStr()) +
                  "</div>\n";
      break;
    }
  }
  // Cleared but not set to true here, so one bad field among many is enough and a later good one
  // cannot undo it.
  prefs.allValid = false;
  return false;
}

void readPreferences(const TiXmlElement* preferences, WebPreferences& prefs) {
  // The record's default is 1; 3 is set first so that an answer without a ports element hides the
  // ports block instead of showing product ports as chosen.
  prefs.portsSource = 3;
  for (const TiXmlElement* child = preferences->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const std::string name = child->ValueStr();
    if (name == "source") readSource(child, prefs);
    else if (name == "proxy") readProxy(child, prefs);
    else if (name == "ports") readPorts(child, prefs);
  }
}

// Supplies the bracket that ends the opening option tag, which is why sourceTypeOptions adds the
// selected mark before calling it.
std::string optionLabel(const std::string& text) { return ">" + text; }

void sourceTypeOptions(std::string& out, int sourceType) {
  // The order is the numbering of sourceType, because the loop compares the index with it: 1
  // selects mirror. The values come back as srctype in readPreferencesForm, where mirror and local
  // are recognised and anything else counts as type 0.
  static const struct {
    const char* value;
    const char* key;
  } kOptions[] = {{"official", "web_official_server"},
                  {"mirror", "web_mirror_server"},
                  {"local", "web_local_media"}};
  out.clear();
  for (int i = 0; i < 3; ++i) {
    out += "              <option value=\"";
    out += kOptions[i].value;
    out += '"';
    if (sourceType == i) out += " selected";
    out += optionLabel(Messages::getMessage(kOptions[i].key));
    out += "</option>\n";
  }
}

std::string preferencesRequest(const WebPreferences& prefs) {
  TiXmlDocument document;
  TiXmlElement* request = startRequest(document, "set_preferences");
  TiXmlElement* preferences = new TiXmlElement("preferences");
  // LinkEndChild hands the node to its parent, and the document deletes the whole tree when it
  // goes out of scope, so nothing allocated here is deleted by hand.
  request->LinkEndChild(preferences);

  auto child = [](TiXmlElement* parent, const char* name) {
    TiXmlElement* element = new TiXmlElement(name);
    parent->LinkEndChild(element);
    return element;
  };
  TiXmlElement* source = child(preferences, "source");
  source->SetAttribute("type", prefs.sourceType == 0   ? "tarvo"
                               : prefs.sourceType == 1 ? "mirror"
                                                       : "local");
  child(source, "mirror")->SetAttribute("src", prefs.mirrorUrl);
  child(source, "source")->SetAttribute("path", prefs.sourcePath);
  child(source, "target")->SetAttribute("path", prefs.targetPath);
  TiXmlElement* proxy = child(preferences, "proxy");
  proxy->SetAttribute("use", prefs.useProxy ? "true" : "false");
  proxy->SetAttribute("host", prefs.proxyHost);
  proxy->SetAttribute("port", prefs.proxyPort);
  TiXmlElement* auth = child(proxy, "auth");
  auth->SetAttribute("use", prefs.proxyAuth ? "true" : "false");
  auth->SetAttribute("user", prefs.proxyUser);
  // Goes out even when empty, which is how an untouched password field arrives, since the input is
  // rendered without the stored value.
  auth->SetAttribute("password", prefs.proxyPassword);
  if (prefs.portsSource != 3) {
    TiXmlElement* ports = child(preferences, "ports");
    const bool custom = prefs.portsSource == 2;
    // With portsSource 1 the element says product and carries target, cvsup and the override, but
    // no tarball, which belongs to custom alone.
    ports->SetAttribute("use", prefs.portsSource == 0 ? "system" : custom ? "custom" : "product");
    if (custom) child(ports, "tarball")->SetAttribute("src", prefs.portsTarball);
    child(ports, "target")->SetAttribute("path", prefs.portsDir);
    TiXmlElement* cvsup = child(ports, "cvsup");
    cvsup->SetAttribute("use", prefs.useCvsup ? "true" : "false");
    cvsup->SetAttribute("from", prefs.cvsupUrl);
    child(ports, "master_site_override")->LinkEndChild(new TiXmlText(prefs.masterSiteOverride));
  }
  return printRequest(document) + "\n";
}

void sendPreferences(WebPreferences prefs, std::string& answer) {
  // Null at first and shared by all calls of this function; its address is passed so that
  // sendToBackend can set it.
  static WebUiTransport* transport = nullptr;
  answer = sendToBackend(&transport, preferencesRequest(prefs));
}

void readPreferencesForm(url_callback_arg* arg, std::string& answer) {
  WebPreferences prefs;
  const std::string srctype = postValue(arg, "srctype");
  // An absent or unknown value counts as the official server, so an odd post still yields a valid
  // type.
  prefs.sourceType = srctype == "mirror" ? 1 : srctype == "local" ? 2 : 0;
  prefs.mirrorUrl = postValue(arg, "mirror_url");
  prefs.sourcePath = postValue(arg, "source_path");
  prefs.targetPath = postValue(arg, "target_path");
  // Browsers leave a clear checkbox out of the post, so anything but true means off; the same goes
  // for proxy_auth and cvsup.
  prefs.useProxy = postValue(arg, "use_proxy") == "true";
  prefs.proxyHost = postValue(arg, "proxy_host");
  prefs.proxyPort = postValue(arg, "proxy_port");
  prefs.proxyAuth = postValue(arg, "proxy_auth") == "true";
  prefs.proxyUser = postValue(arg, "proxy_user");
  prefs.proxyPassword = postValue(arg, "proxy_pwd");
  const std::string snapshot = postValue(arg, "snapshot");
  // No match gives 3, the case of a page sent with its ports block commented out.
  prefs.portsSource = snapshot == "system_ports"    ? 0
                      : snapshot == "product_ports" ? 1
                      : snapshot == "custom_ports"  ? 2
                                                    : 3;
  prefs.portsTarball = postValue(arg, "tarball_url");
  prefs.portsDir = postValue(arg, "ports_dir");
  prefs.useCvsup = postValue(arg, "cvsup") == "true";
  prefs.cvsupUrl = postValue(arg, "cvsup_url");
  prefs.masterSiteOverride = postValue(arg, "master_site_override");

  const std::string chosen = listedLocaleId(postValue(arg, "login_locale"));
  // The language is handled here and is not part of the back end's request. An empty result from
  // listedLocaleId leaves it as it is, and so does choosing the current one.
  if (!chosen.empty() && chosen != currentLocaleId()) switchLocale(chosen);

  // Holding pointers lets the loop change the record in place. User and password are left out
  // because a space at either end may belong to them: trimming would turn a password ending in a
  // space into a wrong one.
  for (std::string* text : {&prefs.mirrorUrl, &prefs.sourcePath, &prefs.targetPath,
                            &prefs.proxyHost, &prefs.portsTarball, &prefs.portsDir,
                            &prefs.cvsupUrl, &prefs.masterSiteOverride}) {
    *text = trim(*text);
  }
  sendPreferences(prefs, answer);
}

void preferencesPage(url_callback_arg* arg) {
  // Has to come first: past this point the handler talks to the back end and shows its settings.
  if (!requireLogin(arg)) return;
  WebPreferences prefs;
  // Kept to the end of the function, since element pointers taken from the answer are walked below
  // and TinyXML nodes live no longer than the document that owns them.
  TiXmlDocument document;
  PageAnswer answer = askBackend(arg, document, commandRequest("get_preferences"), readPreferencesForm);
  // The reply has already been made, so writing a page now would add a second one.
  if (answer.replied()) return;
  const std::string& warningText = answer.fieldError;
  // A reference, so the text assigned in the catch block below goes the same way to fillPageVars
  // as an error from the exchange.
  std::string& errorText = answer.errorText;
  bool havePreferences = answer.answered;
  const TiXmlElement* first = answer.first;

  const TiXmlElement* preferences = nullptr;
  for (const TiXmlElement* element = first; element != nullptr;
       element = element->NextSiblingElement()) {
    if (element->ValueStr() == "preferences") {
      preferences = element;
      break;
    }
  }
  if (preferences == nullptr) {
    havePreferences = false;
  } else {
    try {
      readPreferences(preferences, prefs);
    } catch (const tinybind::err& e) {
      // A broken answer is shown like a failed exchange.
      errorText = e.text;
      // Throws away fields read before the failure, so the page shows defaults rather than a
      // half-filled form. This puts portsSource back to 1, but with havePreferences false
      // fillPageVars uses 3.
      prefs = WebPreferences();
      havePreferences = false;
    }
  }
  PageVars vars;
  fillPageVars(prefs, havePreferences, errorText, warningText, vars);
  // Set before expandTemplate, as the form needs the token in its hidden input to post it back.
  vars["csrf_token"] = csrfHiddenInput(arg);
  // The header must precede the body that expandTemplate writes; the flag at the end tells the web
  // server that no more output follows.
  replyHtmlHeader(arg);
  expandTemplate(arg, preferencesTemplate(), &vars);
  arg->flags |= ARG_END_OF_OUTPUT;
}
