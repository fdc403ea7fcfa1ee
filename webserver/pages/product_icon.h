#ifndef ZIRADIZI_WEBSERVER_PAGES_PRODUCT_ICON_H
#define ZIRADIZI_WEBSERVER_PAGES_PRODUCT_ICON_H

// The product icons of "/get_enabled_product_icon?prod_id=<id>" and
// "/get_disabled_product_icon?prod_id=<id>": the back end's icon, or the
// built-in picture (the static "/images/icon_default_product.gif" or
// "..._disabled.gif") whenever none is obtained.

#include <string>
#include <vector>

#include "webserver/httpd/shttpd.h"

// Appends the bytes of the base64 text [begin, end) (RFC 4648 alphabet) to
// `out`. Characters outside the alphabet (line breaks) are skipped; the
// first "=" ends the decoding; a last group of two or three characters
// gives one or two bytes, of one character nothing.
void base64Decode(const char* begin, const char* end, std::vector<unsigned char>& out);

// The get_product_icon request, printed by TinyXML without a line end:
// <?xml ...?><request><command value="get_product_icon" prod_id="<id>"
// enabled="true|false" /></request>
std::string productIconRequest(const std::string& productId, bool enabled);

// The built-in picture of the flag, as an image/gif reply.
void replyDefaultProductIcon(url_callback_arg* arg, bool enabled);
// The whole icon request, for any visitor: no login guard, no session.
void replyProductIcon(url_callback_arg* arg, bool enabled);

#endif
