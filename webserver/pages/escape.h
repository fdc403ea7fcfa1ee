#ifndef ZIRADIZI_WEBSERVER_PAGES_ESCAPE_H
#define ZIRADIZI_WEBSERVER_PAGES_ESCAPE_H

// Escaping of values for the places a page puts them. Every value that
// comes from the back end, a form or the environment goes through exactly
// one of these for its context; catalogue texts, templates and markup the
// front end builds itself are not escaped.

#include <string>

// HTML text and double-quoted attribute values: & < > " ' become character
// references. A well-formed reference already in the text ("&lt;", "&#39;",
// "&#x3C;") is left as it is.
std::string htmlEscape(const std::string& text);

// Content of a JavaScript string literal (either quote): backslash, both
// quotes, < > &, control characters, U+2028 and U+2029 become \uXXXX (the
// backslash and quotes as \\, \", \'). The result holds no character that
// ends a literal or a script block.
std::string jsEscape(const std::string& text);
// A JavaScript string literal's content inside an HTML attribute (an event
// handler): jsEscape, then htmlEscape.
std::string jsAttributeEscape(const std::string& text);

// An identifier part built from a key (massCheck_<key>, selectGroup_<key>
// ...): [A-Za-z0-9_] stay, every other byte becomes "$" and two lower-case
// hex digits. Injective, so two keys never share a function name.
std::string mangleIdentifier(const std::string& key);

// An id for a hidden list that split_space_separated reads back: plain when
// it holds no white space, quote or backslash, else in double quotes with a
// backslash before every " and \. Joining such ids with blanks gives a line
// that splits back into exactly the same ids.
std::string hiddenListId(const std::string& id);

// A query-string value goes through percent_encode (core/utils.h).

// Whether `url` may become a link's href: its scheme (case-insensitive) is
// http, https or ftp.
bool isSafeLink(const std::string& url);

// An attribute value in a plain-text request document for the back end:
// & < > " ' as XML references.
std::string xmlEscape(const std::string& text);

#endif
