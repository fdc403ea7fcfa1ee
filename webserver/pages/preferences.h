#ifndef ZIRADIZI_WEBSERVER_PAGES_PREFERENCES_H
#define ZIRADIZI_WEBSERVER_PAGES_PREFERENCES_H

// "/preferences.html": the update source, the download directory, the
// proxy, the FreeBSD ports options and the interface language. A GET shows
// the back end's settings (get_preferences); the form posts back to the same
// URL, whose handler sends set_preferences.
//
// No stored password reaches the page: the back end tells only whether a
// proxy password is set (`password_set` on `auth`), the field is a password
// input without a value, and an empty submitted field keeps the stored one.

#include <cstddef>
#include <string>

#include "webserver/httpd/shttpd.h"

class TiXmlElement;

// The value record of the preferences form.
struct WebPreferences {
  bool allValid = true;
  int sourceType = 0;  // 0 official update server, 1 mirror, 2 local media
  std::string mirrorUrl;
  bool mirrorValid = true;
  std::string mirrorError;
  std::string sourcePath;
  bool sourcePathValid = true;
  std::string sourcePathError;
  std::string targetPath;
  bool targetPathValid = true;
  std::string targetPathError;
  bool useProxy = false;
  std::string proxyHost;
  std::string proxyPort;
  bool proxyValid = true;
  std::string proxyError;
  bool proxyAuth = false;
  std::string proxyUser;
  // Only what the form submits; an answer's stored password is never read.
  std::string proxyPassword;
  // The back end holds a proxy password (`password_set` "true").
  bool proxyPasswordSet = false;
  bool authValid = true;
  std::string authError;
  int portsSource = 1;  // 0 system, 1 product, 2 custom tarball, 3 none
  std::string portsTarball;
  bool tarballValid = true;
  std::string tarballError;
  std::string portsDir;
  // The ports directory exists: the field is shown readonly (still
  // submitted).
  bool portsDirReadOnly = true;
  bool portsDirValid = true;
  std::string portsDirError;
  bool useCvsup = false;
  std::string cvsupUrl;
  bool cvsupValid = true;
  std::string cvsupError;
  std::string masterSiteOverride;
  bool masterSiteValid = true;
  std::string masterSiteError;
};

// The page's template (the shared page frame around the page's own head
// elements and form).
const std::string& preferencesTemplate();

// Fills `prefs` from the answer's `preferences` element. Throws
// tinybind::err when `master_site_override` holds more than one text node.
void readPreferences(const TiXmlElement* preferences, WebPreferences& prefs);
// True when `element` has no `error` child; otherwise `errorText` becomes
// the error's markup (the text escaped), the all-valid flag is cleared and
// the result is false.
bool readFieldError(const TiXmlElement* element, std::string& errorText, WebPreferences& prefs);
// The three option lines of the source selector.
void sourceTypeOptions(std::string& out, int sourceType);
// ">" + text.
std::string optionLabel(const std::string& text);

// The set_preferences request for `prefs`, printed compactly by TinyXML,
// with one "\n" after it.
std::string preferencesRequest(const WebPreferences& prefs);
// The form handler: reads the form, switches the language when it changed,
// trims the text values (not the proxy port, user and password) and sends
// the request; `answer` gets the answer text.
void readPreferencesForm(url_callback_arg* arg, std::string& answer);
// Sends preferencesRequest(prefs) and stores the answer text.
void sendPreferences(WebPreferences prefs, std::string& answer);

#endif
