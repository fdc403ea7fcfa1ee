#ifndef ZIRADIZI_WEBSERVER_PAGES_COMPONENT_TREE_H
#define ZIRADIZI_WEBSERVER_PAGES_COMPONENT_TREE_H

// The component tree of the component pages: one box per product of the
// back end's answer, a check box per component, collapsible groups with a
// group box and a counter, alternative groups (a checker and one radio per
// member), the hidden lists the form posts, and the generated scripts that
// count, select and enable the Continue button.
//
// Everything is appended to page variables; the browser runs the scripts.
// Values from the answer are escaped for where they stand: HTML text and
// attributes, JavaScript string literals (escaped again when inside an
// attribute), and script identifiers through the one mangling.

#include <string>
#include <vector>

#include <tinyxml.h>

#include "webserver/pages/escape.h"
#include "webserver/pages/reply.h"

// The three component pages.
enum ComponentPageMode { kSelectMode = 0, kUpdateMode = 1, kAddMode = 2 };

// 0 not installed, 1 updates available, 2 installed, 3 partly installed
// (groups only), 4 unavailable.
using ComponentDisplayState = int;

// A group whose rendering has begun and not ended: its key and the lines of
// its counting script and of its selectGroup_ function.
struct OpenGroup {
  std::string key;
  std::string counting;
  std::string toggle;
};
using OpenGroupStack = std::vector<OpenGroup>;

ComponentDisplayState componentState(const TiXmlElement* component, int mode);
ComponentDisplayState groupState(const TiXmlElement* group, int mode);
ComponentDisplayState alternativeGroupState(const TiXmlElement* group, int mode);
bool hasOnlyPresentComponents(const TiXmlElement* group, int mode);

bool isOfferedComponent(const TiXmlElement* component, int mode);
bool isOfferedAlternativeGroup(const TiXmlElement* group, int mode);
bool hasOfferedNodes(const TiXmlElement* container, int mode);
bool isOfferedProduct(const TiXmlElement* product, int mode);

// The class attribute text of a state (" class=\"installed\"" ...).
const char* stateClass(ComponentDisplayState state);

void renderProduct(const TiXmlElement* product, PageVars& vars, int mode);
void renderComponentList(const TiXmlElement* list, const std::string& productId, PageVars& vars,
                         OpenGroupStack& groups, bool markStates, int mode);
void renderComponent(const TiXmlElement* component, const std::string& productId, PageVars& vars,
                     OpenGroupStack& groups, bool markStates, int mode);
void renderAlternativeGroup(const TiXmlElement* group, const std::string& productId, PageVars& vars,
                            OpenGroupStack& groups, bool markStates, int mode);

#endif
