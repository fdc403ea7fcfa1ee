/*
 * Finds one named value in a request body or query string and hands it back decoded. Both sources
 * end in formValue, which sizes its buffer from the input.
 */
#include "webserver/pages/form_value.h"

#include <cstring>
#include <vector>

bool formValue(const char* data, std::size_t length, const char* name, std::string& value) {
  if (data == nullptr) return false;
  // A decoded value is never longer than its encoded form.
  std::vector<char> decoded(length + 1);
  const int n = http_request_var(name, data, length, decoded.data(), decoded.size());
  if (n < 0) return false;
  // The explicit count keeps zero bytes decoded from %00. A count of 0 means present but empty,
  // and still returns true.
  value.assign(decoded.data(), static_cast<std::size_t>(n));
  return true;
}

bool postValue(url_callback_arg* arg, const char* name, std::string& value) {
  // A negative length must stop here, since the cast would make it huge.
  if (arg->in.buf == nullptr || arg->in.len <= 0) return false;
  return formValue(arg->in.buf, static_cast<std::size_t>(arg->in.len), name, value);
}

bool queryValue(url_callback_arg* arg, const char* name, std::string& value) {
  const char* query = http_request_env(arg, "QUERY_STRING");
  if (query == nullptr) return false;
  return formValue(query, std::strlen(query), name, value);
}

std::string postValue(url_callback_arg* arg, const char* name) {
  std::string value;
  postValue(arg, name, value);
  return value;
}

std::string queryValue(url_callback_arg* arg, const char* name) {
  std::string value;
  queryValue(arg, name, value);
  return value;
}

std::string requestMethod(url_callback_arg* arg) {
  const char* method = http_request_env(arg, "REQUEST_METHOD");
  return method != nullptr ? method : "";
}

bool isPost(url_callback_arg* arg) { return requestMethod(arg) == "POST"; }
