#include "log/url_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct MaskCase {
  const char* why;
  std::string text;
  std::string shown;
};

void expect_masked(const std::vector<MaskCase>& cases) {
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.shown, maskUrlPasswords(c.text)) << c.text;
    // A masked text is masked already: a second pass keeps it as it is.
    EXPECT_EQ(c.shown, maskUrlPasswords(c.shown)) << c.shown;
  }
}

TEST(UrlMask, OneUrlLosesThePasswordOfItsUserInformationOnly) {
  expect_masked({
      {"user and password", "ftp://u:p@h/x", "ftp://u:***@h/x"},
      {"user without password", "http://u@h/x", "http://u@h/x"},
      {"':' and '@' in the path", "http://h/a:b@c", "http://h/a:b@c"},
      {"':' in the password", "https://u:p:q@h:8/", "https://u:***@h:8/"},
      {"a local path", "/local/a:b@c", "/local/a:b@c"},
      {"an empty password", "http://u:@h/", "http://u:***@h/"},
      {"a scheme in capitals", "HTTPS://U:Pw@H/", "HTTPS://U:***@H/"},
      {"a mail address as user name", "http://me@mail.example:pw@host/p.inf3",
       "http://me@mail.example:***@host/p.inf3"},
      {"a URL in a query is a URL of its own", "http://h/x?u=ftp://v:q@g/y",
       "http://h/x?u=ftp://v:***@g/y"},
      {"three slashes: no user information", "file:///a:b@c", "file:///a:b@c"},
      // Too much rather than too little: a port and a path up to an '@'.
      {"an '@' in the path after a port", "http://h:8080/a@b", "http://h:***@b"},
  });
}

TEST(UrlMask, APasswordWithARawSeparatorIsMaskedWhole) {
  expect_masked({
      {"a raw '/'", "http://user:S3cr/et@host/products.inf3", "http://user:***@host/products.inf3"},
      {"a raw '#'", "http://user:S3c#ret@host/products.inf3", "http://user:***@host/products.inf3"},
      {"a raw '?'", "ftp://user:a?b@host/", "ftp://user:***@host/"},
      {"a raw '@'", "'https://u:p@ss:w@h:8/' and http://x@h/", "'https://u:***@h:8/' and http://x@h/"},
      {"several of them with a port", "http://zz:S3cr/et@127.0.0.1:9/products.inf3",
       "http://zz:***@127.0.0.1:9/products.inf3"},
      {"in an error text", "Failed to download http://u:a/b#c@h/x: error 404\n",
       "Failed to download http://u:***@h/x: error 404\n"},
  });
}

// The fetcher stores a URL's files under a directory named after it, ':'
// turned into '_' and "//" collapsed: the password is part of that name.
TEST(UrlMask, TheMirrorDirectoryNameOfAUrlLosesItsPassword) {
  expect_masked({
      {"http", "/root/holvantis/http_/zz_S3cret@host_9/tarvo/t.inf3",
       "/root/holvantis/http_/zz_***@host_9/tarvo/t.inf3"},
      {"https, in capitals", "HTTPS_/zz_S3cret@host/t.inf3", "HTTPS_/zz_***@host/t.inf3"},
      {"ftp, slashes not collapsed", "ftp_//zz_S3cret@host/t.inf3", "ftp_//zz_***@host/t.inf3"},
      {"a raw '/' in the password", "Cannot read /m/http_/zz_S3cr/et@host_9/t.inf3: gone",
       "Cannot read /m/http_/zz_***@host_9/t.inf3: gone"},
      {"a ':' that stayed", "http_/zz:S3cret@host/t.inf3", "http_/zz:***@host/t.inf3"},
      {"no user information", "/root/holvantis/http_/host_9/tarvo/t.inf3",
       "/root/holvantis/http_/host_9/tarvo/t.inf3"},
      {"a user without password", "/m/http_/zz@host/t.inf3", "/m/http_/zz@host/t.inf3"},
      {"a scheme the fetcher does not serve", "/m/file_/zz_S3cret@host/t", "/m/file_/zz_S3cret@host/t"},
  });
}

TEST(UrlMask, AnyWhitespaceEndsTheUserInformation) {
  expect_masked({
      {"a mail address further on the line",
       "Get:1 http://user:secret@mirror bookworm InRelease [mail admin@example.org]",
       "Get:1 http://user:***@mirror bookworm InRelease [mail admin@example.org]"},
      {"a tab", "http://u:p@h\tmail a@b", "http://u:***@h\tmail a@b"},
      {"a URL without '@' before a blank", "deb http://h/a bookworm main\nuser a:b@c",
       "deb http://h/a bookworm main\nuser a:b@c"},
      {"several URLs and lines",
       "Failed http://u:p@h/x, then ftp://v:q@g/y\nproxy http://w:r@px:3128",
       "Failed http://u:***@h/x, then ftp://v:***@g/y\nproxy http://w:***@px:3128"},
      {"the text's end", "ends at http://u:p@", "ends at http://u:***@"},
      {"no address at all", "no address at all", "no address at all"},
      {"a mail address alone", "mail admin@example.org", "mail admin@example.org"},
  });
}

}  // namespace
