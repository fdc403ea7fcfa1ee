#ifndef ZIRADIZI_WEBSERVER_PAGES_PARAMETER_FIELDS_H
#define ZIRADIZI_WEBSERVER_PAGES_PARAMETER_FIELDS_H

// The fields of the component parameters page: one heading per product, a
// field set for the product's own settings and one per component, one field
// per setting by its type, the hidden list of each product's field names,
// and the scripts that disable a clear boolean's sub-settings and show only
// the selected enum choice's block.
//
// Secret values never reach the page: a password field, and any setting that
// carries the "value is set" flag `value_set`, is written without the value
// the answer may hold, with a placeholder when the flag is "true". A setting
// of a type the page does not render is neither rendered nor listed, so its
// stored value is never sent back emptied.

#include <string>

#include <tinyxml.h>

#include "webserver/pages/escape.h"
#include "webserver/pages/reply.h"

// What the fields take from a "setting" element.
struct SettingFields {
  bool hasId = false;
  std::string id;
  bool hasValue = false;
  std::string value;
  std::string name;  // the last "name" child with text, else the id
  bool hasError = false;  // an "error" child: the value was rejected
  std::string error;      // the last "error" child with text
};

SettingFields readSetting(const TiXmlElement* setting);

void renderProductSettings(const TiXmlElement* product, PageVars& vars);
void renderComponentSettings(const TiXmlElement* component, PageVars& vars, const std::string& productId);
void renderSettingsList(const TiXmlElement* container, PageVars& vars, const std::string& productId);
void renderSetting(const TiXmlElement* setting, PageVars& vars, const std::string& productId);
void appendDisableLines(const TiXmlElement* settings, std::string& script, const std::string& productId);

#endif
