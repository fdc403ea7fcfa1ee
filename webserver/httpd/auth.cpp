// Digest authentication: the password file of a request, the check of the
// Authorization header, the challenge, and the password-file editor.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "webserver/httpd/defs.h"

namespace shttpd {

// Decides whether a request may proceed by checking its Digest credentials against a password file
// of "user:realm:hash" lines, and rewrites such files. check_auth and put_auth_check choose the
// file, digest_authorize reads it row by row, and md5_hex builds the response it expects. A
// challenge carries the clock second as its nonce, so nothing is stored per challenge and
// nonce_fresh judges a nonce by its age alone. An expired nonce leaves auth_stale set on the
// connection, which nonce_stale reports once the check has run. Parsed parameters point into the
// header's bytes, which must stay in place meanwhile.
void parse_digest(const char* p, const char* end, digest_params* d) {
  struct {
    const char* name;
    slice* field;
  } table[] = {{"username=", &d->user}, {"cnonce=", &d->cnonce}, {"response=", &d->response},
               {"uri=", &d->uri},       {"qop=", &d->qop},       {"nc=", &d->nc},
               {"nonce=", &d->nonce}};
  while (p < end) {
    while (p < end && (*p == ' ' || *p == ',')) ++p;
    if (p >= end) break;
    const char* name = p;
    while (p < end && *p != '=') ++p;
    if (p >= end) break;
    ++p;  // past "="
    // The length includes the "=" just passed, as the table names do: "nc=" counts 3.
    size_t name_len = static_cast<size_t>(p - name);
    const char* value;
    const char* value_end;
    // A quoted value may hold spaces and commas, as in uri="/a,b". The quotes stay out of the
    // slice; without a closing one the value runs to the end.
    if (p < end && *p == '"') {
      value = ++p;
      while (p < end && *p != '"') ++p;
      value_end = p;
      if (p < end) ++p;
    } else {
      value = p;
      while (p < end && *p != ' ' && *p != ',') ++p;
      value_end = p;
    }
    for (auto& row : table) {
      if (strlen(row.name) == name_len && strncmp(row.name, name, name_len) == 0) {
        *row.field = slice{value, static_cast<size_t>(value_end - value)};
        break;
      }
    }
  }
}

namespace {

constexpr long NONCE_LIFETIME = 300;

// An absent parameter has a null pointer, so length 0 must not reach memcmp.
bool slice_equals(const slice& s, const char* text, size_t len) {
  return s.len == len && (len == 0 || memcmp(s.ptr, text, len) == 0);
}

// The request target as the client sent it (query included).
slice request_target(const connection* c) {
  // From "GET /a?b=1 HTTP/1.1" this yields "/a?b=1".
  const char* p = c->request;
  while (*p != '\0' && *p != ' ') ++p;
  while (*p == ' ') ++p;
  const char* start = p;
  while (*p != '\0' && !isspace(static_cast<unsigned char>(*p))) ++p;
  return slice{start, static_cast<size_t>(p - start)};
}

// Accepts nonces from 0 to 300 seconds old. With the clock at 1000, 700 passes, 699 fails and
// marks the connection stale, and 1001 fails without the mark. The limit of 18 digits keeps value
// within a long long.
bool nonce_fresh(connection* c, const slice& nonce) {
  if (nonce.len == 0 || nonce.len > 18) return false;
  long long value = 0;
  for (size_t i = 0; i < nonce.len; ++i) {
    if (!isdigit(static_cast<unsigned char>(nonce.ptr[i]))) return false;
    value = value * 10 + (nonce.ptr[i] - '0');
  }
  long long now = static_cast<long long>(current_time.load());
  if (value > now) return false;
  if (now - value > NONCE_LIFETIME) {
    c->auth_stale = true;
    return false;
  }
  return true;
}

// Returns 1 only for a proven login; a missing or different kind of Authorization header gives 0.
// The first row that fits the user and realm decides, and later rows are not tried.
int digest_authorize(connection* c, FILE* fp) {
  const slice& auth = c->ch.authorization;
  if (auth.len <= 20 || strncasecmp(auth.ptr, "Digest ", 7) != 0) return 0;
  digest_params d;
  parse_digest(auth.ptr + 7, auth.ptr + auth.len, &d);
  c->ch.user = d.user;
  const char* realm = opt(c->ctx, OPT_AUTH_REALM);
  if (realm == nullptr) realm = "";
  char line[256];
  while (fgets(line, sizeof line, fp) != nullptr) {
    char* first = strchr(line, ':');
    if (first == nullptr) continue;
    char* second = strchr(first + 1, ':');
    if (second == nullptr) continue;
    char* hash = second + 1;
    size_t hash_len = strcspn(hash, " \t\r\n");
    size_t user_len = static_cast<size_t>(first - line);
    size_t domain_len = static_cast<size_t>(second - first - 1);
    if (user_len == 0 || domain_len == 0 || hash_len == 0) continue;
    if (!slice_equals(d.user, line, user_len) || strncmp(realm, first + 1, domain_len) != 0) continue;
    // CRYPTO_memcmp below reads 32 bytes of the response, so its length has to be settled first.
    if (d.response.len != 32) return 0;
    slice target = request_target(c);
    // The signed uri must equal the target byte for byte, query included; otherwise a response
    // computed for one page would serve for another.
    if (!slice_equals(d.uri, target.ptr, target.len)) return 0;
    if (!nonce_fresh(c, d.nonce)) return 0;
    const char* method = method_names[c->method];
    char ha2[32], expected[32];
    slice a2[] = {{method, strlen(method)}, d.uri};
    md5_hex(ha2, a2, 2);
    // The stored hash already covers user, realm and password, so the password itself is not
    // needed. When nc, cnonce and qop are absent, md5_hex leaves them out and the digest becomes
    // that of hash:nonce:ha2.
    slice parts[] = {{hash, hash_len}, d.nonce, d.nc, d.cnonce, d.qop, {ha2, 32}};
    md5_hex(expected, parts, 6);
    // Takes the same time wherever the first difference lies, so timing does not reveal how much
    // of a guess was right.
    if (CRYPTO_memcmp(expected, d.response.ptr, 32) != 0) return 0;
    c->auth_verified = true;
    return 1;
  }
  return 0;
}

int authorize_with_file(connection* c, const char* file, bool missing_is_open) {
  FILE* fp = fopen(file, "re");
  if (fp == nullptr) return missing_is_open ? 1 : 0;
  int r = digest_authorize(c, fp);
  fclose(fp);
  return r;
}

}  // namespace

// Writes exactly 32 lowercase digits and no terminating NUL, so callers must carry the length
// themselves.
void md5_hex(char out[32], const slice* parts, size_t count) {
  static const char hex[] = "0123456789abcdef";
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  EVP_DigestInit_ex(md, EVP_md5(), nullptr);
  bool first = true;
  for (size_t i = 0; i < count; ++i) {
    // An empty part loses its separator too: "ab", "", "c" is hashed as "ab:c".
    if (!first && parts[i].len > 0) EVP_DigestUpdate(md, ":", 1);
    if (parts[i].len > 0) EVP_DigestUpdate(md, parts[i].ptr, parts[i].len);
    first = false;
  }
  unsigned char digest[16];
  unsigned int len = 0;
  EVP_DigestFinal_ex(md, digest, &len);
  EVP_MD_CTX_free(md);
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = hex[digest[i] >> 4];
    out[2 * i + 1] = hex[digest[i] & 15];
  }
}

bool nonce_stale(connection* c) { return c->auth_stale; }

int check_auth(connection* c, const char* path) {
  server_context* ctx = c->ctx;
  bool looked = false, decided = false;
  int result = 1;
  for_each_pair(opt(ctx, OPT_PROTECT), [&](slice prefix, slice file) {
    // The first entry whose prefix fits the URI is the only one tried, so the order of the list
    // matters.
    if (looked || strncmp(c->uri, prefix.ptr, prefix.len) != 0) return;
    looked = true;
    std::string name(file.ptr, std::min<size_t>(file.len, 4094));
    FILE* fp = fopen(name.c_str(), "re");
    if (fp == nullptr) {
      report_error(ctx, E_LOG, c, "check_auth: cannot open %s: %s", name.c_str(), strerror(errno));
      return;
    }
    result = digest_authorize(c, fp);
    fclose(fp);
    decided = true;
  });
  // A protect entry whose file is missing falls through to the lookup below.
  if (decided) return result;
  // A configured global file takes the place of the per-directory lookup, even when it cannot be
  // opened.
  if (const char* gpass = opt(ctx, OPT_AUTH_GPASS)) return authorize_with_file(c, gpass, true);
  if (opt(ctx, OPT_ROOT) == nullptr) return 1;
  const char* slash = strrchr(path, '/');
  if (slash == nullptr) return 1;
  char file[4096];
  // For "/srv/www/a/b.html" the file is "/srv/www/a/.htpasswd"; parent directories are not
  // searched.
  format_bounded(file, sizeof file, "%.*s/.htpasswd", static_cast<int>(slash - path), path);
  return authorize_with_file(c, file, true);
}

// Uploads are refused unless a password file is configured and can be opened, the reverse of the
// default in check_auth.
int put_auth_check(connection* c) {
  const char* file = opt(c->ctx, OPT_AUTH_PUT);
  if (file == nullptr) return 0;
  return authorize_with_file(c, file, false);
}

void send_auth_request(connection* c, bool stale) {
  char reason[512];
  const char* realm = opt(c->ctx, OPT_AUTH_REALM);
  // The header line rides in the reason text after a CRLF. Its nonce is the decimal clock value
  // that nonce_fresh later parses; stale=true lets a client retry with the new nonce without
  // asking for the password again.
  format_bounded(reason, sizeof reason,
                 "Unauthorized\r\nWWW-Authenticate: Digest qop=\"auth\", realm=\"%s\", nonce=\"%lu\"%s",
                 realm != nullptr ? realm : "", static_cast<unsigned long>(current_time.load()),
                 stale ? ", stale=true" : "");
  send_error_reply(c, 401, reason);
}

}  // namespace shttpd

extern "C" int http_edit_passwords(const char* file, const char* domain, const char* user,
                                   const char* password) {
  using namespace shttpd;
  char tmp[4096];
  format_bounded(tmp, sizeof tmp, "%s.tmp", file);
  // Mode "a+" creates an absent file, so the first user can be added; the rewind then makes
  // reading start at the top.
  FILE* in = fopen(file, "a+e");
  if (in == nullptr) report_error(nullptr, E_FATAL, nullptr, "Cannot open %s: %s", file, strerror(errno));
  rewind(in);
  FILE* out = fopen(tmp, "we");
  if (out == nullptr) report_error(nullptr, E_FATAL, nullptr, "Cannot open %s: %s", tmp, strerror(errno));
  char hash[32];
  slice parts[] = {{user, strlen(user)}, {domain, strlen(domain)}, {password, strlen(password)}};
  md5_hex(hash, parts, 3);
  bool replaced = false;
  char line[512];
  while (fgets(line, sizeof line, in) != nullptr) {
    char* first = strchr(line, ':');
    char* second = first != nullptr ? strchr(first + 1, ':') : nullptr;
    if (second == nullptr) continue;
    size_t user_len = static_cast<size_t>(first - line);
    size_t domain_len = static_cast<size_t>(second - first - 1);
    // Only the first matching row is replaced, in its place, which is also the row
    // digest_authorize would use.
    if (!replaced && user_len == strlen(user) && strncmp(line, user, user_len) == 0 &&
        domain_len == strlen(domain) && strncmp(first + 1, domain, domain_len) == 0) {
      // The precision is required because hash has no terminator.
      fprintf(out, "%s:%s:%.32s\n", user, domain, hash);
      replaced = true;
    } else {
      fputs(line, out);
    }
  }
  if (!replaced) fprintf(out, "%s:%s:%.32s\n", user, domain, hash);
  fclose(in);
  fclose(out);
  remove(file);
  rename(tmp, file);
  return 0;
}
