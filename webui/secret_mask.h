#ifndef ZIRADIZI_WEBUI_SECRET_MASK_H
#define ZIRADIZI_WEBUI_SECRET_MASK_H

// The copies of requests and answers that the back end logs at level 3
// keep no secret: every `password` attribute, and the `value` and `default`
// of a `setting` whose parameter is secret (looked up by the id of the
// `product` it sits in and its own id; a parameter that cannot be found
// counts as secret), read "********"; the password of a URL in any other
// attribute reads "***", also where it holds a blank (the log, which ends
// a URL at a blank, would show it).

#include <string>

class ParamManager;
class TiXmlElement;

constexpr char kMaskedSecret[] = "********";

class Param;

// Whether a secret parameter holds a value that the parameters page keeps
// without showing it: a stored value that is not empty. (An empty text that
// the type accepts is stored too, but there is nothing to keep or to hint
// at.) The answers say so in `value_set`, and an empty value sent back for
// such a parameter leaves it unchanged.
bool holdsSecret(const Param& param);

// The element printed compactly (as the transport sends it) with its
// secrets masked. `params` may be null: every setting's value is masked.
std::string maskedForLog(const TiXmlElement& root, ParamManager* params);

#endif
