#ifndef ZIRADIZI_WEBUI_SECRET_MASK_H
#define ZIRADIZI_WEBUI_SECRET_MASK_H

// The copies of requests and answers that the back end logs at level 3
// keep no secret: every `password` attribute, and the `value` and `default`
// of a `setting` whose parameter is secret (looked up by the id of the
// `product` it sits in and its own id; a parameter that cannot be found
// counts as secret), read "********".

#include <string>

class ParamManager;
class TiXmlElement;

constexpr char kMaskedSecret[] = "********";

// The element printed compactly (as the transport sends it) with its
// secrets masked. `params` may be null: every setting's value is masked.
std::string maskedForLog(const TiXmlElement& root, ParamManager* params);

#endif
