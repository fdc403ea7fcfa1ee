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

void expect_masked(const std::vector<MaskCase>& cases,
                   std::string (*mask)(const std::string&) = maskUrlPasswords) {
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.shown, mask(c.text)) << c.text;
    // A masked text is masked already: a second pass keeps it as it is.
    EXPECT_EQ(c.shown, mask(c.shown)) << c.shown;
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
      {"a bracketed address without user information", "http://[::1]/x@y", "http://[::1]/x@y"},
  });
}

// An '@' in the path ends no user information where the text before the
// path reads as a host: the URL keeps that host and its path as they are.
TEST(UrlMask, AnAtInThePathEndsNoUserInformation) {
  expect_masked({
      {"an '@' in the path after a password", "http://u:pw@host/file,admin@example.com",
       "http://u:***@host/file,admin@example.com"},
      {"an '@' in the path after a port", "http://host:8080/path/user@example.com/file",
       "http://host:8080/path/user@example.com/file"},
      {"the same, short", "http://h:8080/a@b", "http://h:8080/a@b"},
      {"a bracketed address with a port", "http://[::1]:8080/x@y", "http://[::1]:8080/x@y"},
      {"an empty port", "http://h:/a@b", "http://h:/a@b"},
      {"a query after a port", "http://h:80?to=a@b", "http://h:80?to=a@b"},
      {"a word's URLs each in turn", "GET http://h:8080/a@b,http://u:p@g/: 404 from a@b",
       "GET http://h:8080/a@b,http://u:***@g/: 404 from a@b"},
      {"a mirror directory name", "/m/http_/zz_pw@host_9/a@b/t.inf3",
       "/m/http_/zz_***@host_9/a@b/t.inf3"},
      // The text before the '/' is no host: the '/' is the password's.
      {"a password with a raw '/' after an '@'", "http://me@mail:pw/x@host/p",
       "http://me@mail:***@host/p"},
  });
}

// The one reading of a URL's user information, which the masking and every
// other reader of a URL's login share.
TEST(UrlUserInformation, EndsAtTheAuthorityUnlessNoHostStandsBeforeARawSlash) {
  struct Case {
    const char* url;
    const char* user;      // nullptr: no user information
    const char* password;  // nullptr: none
  };
  const Case cases[] = {
      {"http://u:pw@h/x/", "u", "pw"},
      {"http://u@h/x/", "u", nullptr},
      {"http://u:@h/", "u", ""},
      {"http://h/x/", nullptr, nullptr},
      {"http://u:pa/ss@h/x/", "u", "pa/ss"},
      {"http://u:pa?ss@h/", "u", "pa?ss"},
      {"http://u:pa#ss@h/", "u", "pa#ss"},
      {"http://u:p@ss@h:8/", "u", "p@ss"},
      {"http://u:pa/ss x@h/", "u", "pa/ss x"},
      {"http://127.0.0.1:9/my dir/a@b/", nullptr, nullptr},
      {"http://h:8080/a@b", nullptr, nullptr},
      {"http://[::1]:80/a@b", nullptr, nullptr},
      {"http://u:pw@h/f,a@b", "u", "pw"},
      {"http://me@mail:pw/x@host/p", "me@mail", "pw/x"},
      {"http://[::1]:pa/ss@h/", "[::1]", "pa/ss"},
      {"file:///a:b@c", nullptr, nullptr},
      {"h/x@y", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const UrlUserInformation information = urlUserInformation(c.url);
    ASSERT_EQ(c.user != nullptr, information.present());
    if (c.user == nullptr) {
      EXPECT_EQ(c.url, information.without(c.url));
      continue;
    }
    EXPECT_EQ(c.user, information.user(c.url));
    EXPECT_EQ(c.password != nullptr, information.hasPassword());
    if (c.password != nullptr) {
      EXPECT_EQ(c.password, information.passwordOf(c.url));
    }
    const std::string url = c.url;
    EXPECT_EQ(url.substr(0, url.find("://") + 3) + url.substr(information.at + 1),
              information.without(url));
  }
  // A location without a scheme, read from where the scheme would end.
  const UrlUserInformation bare = urlUserInformation("u:pw@h/x", 0);
  EXPECT_EQ("u", bare.user("u:pw@h/x"));
  EXPECT_EQ("h/x", bare.without("u:pw@h/x"));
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

// A value given whole (an argument, an rc file's value, a form's field) is
// one word: a blank in it ends no URL.
TEST(UrlMask, AValueGivenWholeIsMaskedAcrossItsBlanks) {
  expect_masked(
      {
          {"a blank in the password", "http://us:pa ss@host/p/", "http://us:***@host/p/"},
          {"a tab and a line feed", "--source=ftp://u:a\tb\nc@h/", "--source=ftp://u:***@h/"},
          {"a blank in the user name", "http://us er:pw@h/", "http://us er:***@h/"},
          {"an additional source", "repomd,10,http://u:pa ss@h/r/,login,VAR",
           "repomd,10,http://u:***@h/r/,login,VAR"},
          {"a blank in the path", "http://h/a b@c", "http://h/a b@c"},
          {"an '@' in the path after a blank", "http://u:pw@h/a b@c", "http://u:***@h/a b@c"},
          {"no URL", "admin@example.org and more", "admin@example.org and more"},
      },
      maskUrlPasswordsInValue);
  // The log's masking of the same value leaves a password with a blank
  // whole: whoever has the value whole masks it so.
  EXPECT_EQ("http://us:pa ss@host/p/", maskUrlPasswords("http://us:pa ss@host/p/"));
}

}  // namespace
