#ifndef ZIRADIZI_WEBSERVER_PAGES_FORM_VALUE_H
#define ZIRADIZI_WEBSERVER_PAGES_FORM_VALUE_H

// The one reader of form and query values: the whole decoded value, however
// long (no fixed buffer, nothing cut).

#include <cstddef>
#include <string>

#include "webserver/httpd/shttpd.h"

// The value of `name` in url-encoded `data` (the name compared ignoring
// case, as the server's reader does; "+" is a blank, %XX a byte). True and
// `value` set when the name is present; false and `value` untouched when not.
bool formValue(const char* data, std::size_t length, const char* name, std::string& value);

// The same over the request body of the callback record (its `in` bytes).
bool postValue(url_callback_arg* arg, const char* name, std::string& value);
// The same over the request's query string (absent query: false).
bool queryValue(url_callback_arg* arg, const char* name, std::string& value);
// Shorthands: the value, or "" when absent.
std::string postValue(url_callback_arg* arg, const char* name);
std::string queryValue(url_callback_arg* arg, const char* name);

// The request method ("GET", "POST" ...), "" when unknown.
std::string requestMethod(url_callback_arg* arg);
bool isPost(url_callback_arg* arg);

#endif
