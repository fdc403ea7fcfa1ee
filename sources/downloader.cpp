#include "sources/downloader.h"

Downloader::Proxy Downloader::proxy;

void Downloader::setProxy(const std::string& host, int port) {
  proxy.host = host;
  proxy.port = port;
}

void Downloader::setProxyAuth(const std::string& user, const std::string& password) {
  proxy.user = user;
  proxy.password = password;
}

Downloader::~Downloader() = default;

http_error::http_error(const std::string& failed_url, int response_code, int e_class, int retry,
                       int state, int support)
    : error(e_class, retry, state, support), url(failed_url), code(response_code) {}

http_error::~http_error() = default;
