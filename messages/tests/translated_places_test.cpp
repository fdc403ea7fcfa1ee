// The Japanese and Dutch texts where the program puts them: values filled in
// the English order, pieces joined around a value, the two marked-up web
// texts, the web counter and the self-upgrade notice, the usage text's
// layout, and the catalogue that selects and switches the languages.
#include <gtest/gtest.h>

#include <boost/format.hpp>
#include <string>
#include <vector>

#include "log/log.h"
#include "messages/messages.h"
#include "messages/tests/catalogue_fixture.h"
#include "messages/tests/translation_checker.h"
#include "messages/tests/usage_parser.h"

namespace {

using translation_checker::Language;

// Takes a full locale name such as "ja_JP.UTF-8" and fills in the values, while T() below takes
// the checker's short code and returns the text with its placeholders untouched.
std::string formatted(const std::string& locale, const char* key, const std::vector<std::string>& values) {
  return catalogue_test::filled(Messages::messages_rep(locale).getMessage(key), values);
}

// T(key) for a language, as the catalogue serves it.
std::string T(const char* code, const char* key) {
  std::string text;
  // A fatal assertion cannot be used in a function that returns a value, so a failed lookup is
  // recorded and the caller goes on with whatever text holds.
  EXPECT_TRUE(translation_checker::catalogueText(&translation_checker::language(code), key, text)) << key;
  return text;
}

// Keeps empty pieces, so n separators give n + 1 parts and a text without one comes back whole.
// Callers count occurrences as size() - 1. The separator must not be empty, or the search would
// never advance.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size()) {
    parts.push_back(text.substr(from, at - from));
  }
  parts.push_back(text.substr(from));
  return parts;
}

using TranslatedPlacesTest = catalogue_test::CatalogueTest;

TEST_F(TranslatedPlacesTest, ValuesFillTheTextsInTheEnglishOrder) {
  struct Case {
    const char* locale;
    const char* key;
    // In the order in which the program passes them, whatever the word order of the language.
    std::vector<std::string> values;
    std::string expected;
  };
  // The values within a case differ from each other, so a translation with two placeholders
  // swapped cannot pass: "2" and "5" would come out as 5 個 chosen from 2 個. The whole text is
  // compared, so line breaks, indents and closing blanks count too.
  const Case cases[] = {
      {"ja_JP.UTF-8", "components_page_num_selected", {"2", "5"},
       "2 個のコンポーネントを 5 個の中から選択しました"},
      {"ja_JP.UTF-8", "err_pkg_downgrade", {"foo", "1.0", "2.0"},
       "「foo」パッケージをバージョン 1.0 にダウングレードできません:\nバージョン 2.0 は現在インストールされています"},
      {"ja_JP.UTF-8", "goto_webinterface_url", {"https://host.example.com:8447/"},
       "\nウェブインターフェースが開始しました。\nブラウザで https://host.example.com:8447/ に進んで下さい。\n\n"},
      {"ja_JP.UTF-8", "err_bool_val", {"maybe", "USE_YUM"},
       "間違った値「maybe」をパラメータ「USE_YUM」に指定しています。\n"
       "このパラメータで使用できる値は「yes」または「no」だけです。"},
      {"ja_JP.UTF-8", "err_copy3", {"/tmp/a", "/tmp/b"},
       "ファイル /tmp/a を /tmp/b にコピーすることができません。その名前のファイルが既に存在するためです。"},
      {"ja_JP.UTF-8", "err_inf3_root", {"products.inf3"},
       "ファイル products.inf3 に XML ルートエレメントが見つかりませんでした"},
      {"ja_JP.UTF-8", "pkg_select_depend", {"libfoo", "bar"}, "    「libfoo」（「bar」から）"},
      {"ja_JP.UTF-8", "insttypes_page_hdr1", {"Tarvo"}, "Tarvo のインストールタイプを選択します"},
      {"ja_JP.UTF-8", "options_page_body5", {"mail"},
       "\nコンポーネント「mail」の必須パラメータは全て定義されました。\n\n"
       "R) 入力したばかりの値の変更; N) 次に進む\nアクションを選択して下さい [N]: "},
      {"ja_JP.UTF-8", "err_cmd_override", {"show-components", "show-releases"},
       "指定したオプションの組み合わせが間違っています。\n"
       "オプション show-components と show-releases を同時に使用することはできません。\n"
       "詳細はインストーラのヘルプページをご参照下さい（Holvantis 製品インストーラを --help オプションで実行して下さい）。"},
      {"nl_NL.UTF-8", "components_page_num_selected", {"3", "12"}, "3 van 12 componenten geselecteerd"},
      {"nl_NL.UTF-8", "err_pkg_downgrade", {"foo", "1.0", "2.0"},
       "Kan het pakket 'foo' niet downgraden naar versie 1.0:\n  versie 2.0 is momenteel geïnstalleerd."},
      {"nl_NL.UTF-8", "goto_webinterface_url", {"https://host.example.com:8447/"},
       "\nDe webinterface is nu opgestart.\n  Ga met uw browser naar https://host.example.com:8447/.\n\n"},
      {"nl_NL.UTF-8", "err_bool_val", {"maybe", "USE_YUM"},
       "U hebt een onjuiste waarde 'maybe' opgegeven voor parameter 'USE_YUM'.\n"
       "U kunt alleen 'yes' of 'no'-waarden gebruiken voor deze parameter."},
      {"nl_NL.UTF-8", "err_copy3", {"/tmp/a", "/tmp/b"},
       "Kan het bestand /tmp/a niet kopiëren naar /tmp/b omdat er hier al een bestand bestaat met dezelfde "
       "naam."},
      {"nl_NL.UTF-8", "pkg_select_depend", {"libfoo", "bar"}, "    \"libfoo\" van \"bar\""},
      {"nl_NL.UTF-8", "err_deps_install_build", {"libfoo", "bar"},
       "De afhankelijkheid voor \"libfoo\", vereist\n door het pakket \"bar\", kan niet worden opgelost."},
      {"nl_NL.UTF-8", "err_cvsup_create", {"/usr/local/etc/supfile", "supfile.tmpl"},
       "Kan het configuratiebestand /usr/local/etc/supfile van cvsup niet aanmaken vanuit het sjabloon "
       "supfile.tmpl:"},
      {"nl_NL.UTF-8", "options_page_body5", {"mail"},
       "\nComponent 'mail': alle vereiste parameters zijn ingesteld.\n\n"
       "R) Zojuist ingevoerde waarden opnieuw instellen; N) Doorgaan\nSelecteer optie [N]: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.key);
    EXPECT_EQ(c.expected, formatted(c.locale, c.key, c.values));
  }
}

// The texts that the program joins to a value without a placeholder read as
// one sentence in the program's order, with one blank at each joint.
TEST_F(TranslatedPlacesTest, PiecesJoinedAroundAValueReadInTheProgramOrder) {
  // Comparing the whole joined sentence checks the edge blanks of both pieces: a lost one would
  // read "zijn12", a doubled one "zijn  12". The blank before the line break belongs to the Dutch
  // text.
  EXPECT_EQ("Er zijn 12 pakketten die moeten worden bijgewerkt \nom het product te kunnen installeren.\n",
            T("nl", "packages_page_body3") + "12" + T("nl", "packages_page_body4"));
  EXPECT_EQ("U hebt de productversie Tarvo 10.4 geïnstalleerd.\nWilt u deze bijwerken?",
            T("nl", "releases_upgrade_request1") + "Tarvo 10.4" + T("nl", "releases_upgrade_request2"));
  EXPECT_EQ("製品バージョン Tarvo 10.4 がインストール済みです。\nアップグレードしますか?",
            T("ja", "releases_upgrade_request1") + "Tarvo 10.4" + T("ja", "releases_upgrade_request2"));
  // Japanese puts the number near the end, so packages_page_body3 carries almost the whole
  // sentence and packages_page_body4 only " 個あります。" with its line break.
  EXPECT_EQ("製品をインストールするためにアップグレードが必要なパッケージが 12 個あります。\n",
            T("ja", "packages_page_body3") + "12" + T("ja", "packages_page_body4"));
  // The blank after the percent sign is part of the literal here, so download_done itself must
  // start without one.
  EXPECT_EQ("100% is voltooid.", "100% " + T("nl", "download_done"));
  EXPECT_EQ("100% 完了しました。", "100% " + T("ja", "download_done"));

  // Where the program writes a Latin value before or after a piece, the
  // Japanese piece keeps the blank of the English text on that side, as the
  // Dutch piece keeps every edge blank of English.
  const char* const joined[] = {
      "components_page_hdr1", "err_chk_md5", "err_port_mtime", "err_read_port_options",
      "err_read_prodsinfo", "err_set_port_options", "err_zbagent_connect_rsn",
      "install_install_package", "install_install_port", "install_remove", "install_upgrade_port",
      "options_page_body1", "packages_page_body1", "packages_page_body2", "packages_page_body3",
      "packages_page_body4", "packages_page_body5", "packages_page_body6", "proxy_auth",
      "proxy_proxy_host", "read_dir_pkglist", "releases_upgrade_request1",
      "releases_upgrade_request2", "source_product_source", "source_system_source", "download_file"};
  for (const char* key : joined) {
    SCOPED_TRACE(key);
    std::string english;
    // A null language asks for the English text.
    ASSERT_TRUE(translation_checker::catalogueText(nullptr, key, english));
    const std::string ja = T("ja", key);
    // Both sides are compared as yes or no: an edge blank must be there exactly when English has
    // one. front() and back() need a non-empty string, so a key whose text is empty in either
    // language cannot join the list.
    EXPECT_EQ(english.front() == ' ', ja.front() == ' ') << translation_checker::quoted(ja);
    EXPECT_EQ(english.back() == ' ', ja.back() == ' ') << translation_checker::quoted(ja);
    // Covers the inside of the piece as well as its edges.
    EXPECT_EQ(std::string::npos, ja.find("  ")) << translation_checker::quoted(ja);
  }
}

// Dutch names the maker's panel where English says "the Panel": every such
// text says "Holvantis Panel" and never the bare "het Panel".
TEST_F(TranslatedPlacesTest, DutchNamesThePanelWhereEnglishSaysThePanel) {
  const translation_checker::Tables english = translation_checker::englishTables();
  const translation_checker::Tables dutch =
      translation_checker::tablesOf(translation_checker::language("nl"));
  int named = 0;
  for (int part = 0; part < 3; ++part) {
    for (const translation_checker::Row& row : english.part[part]) {
      // The match is case-sensitive, so an English text that says "panel" in small letters is not
      // held to the rule.
      if (row.text.find("the Panel") == std::string::npos) continue;
      // Rows are paired by key within the same part, not by position, so the two tables may be
      // ordered differently. An English key with no Dutch row there is passed over and not
      // counted.
      for (const translation_checker::Row& nl : dutch.part[part]) {
        if (nl.key != row.key) continue;
        SCOPED_TRACE(row.key);
        ++named;
        EXPECT_NE(std::string::npos, nl.text.find("Holvantis Panel")) << nl.text;
        EXPECT_EQ(std::string::npos, nl.text.find("het Panel")) << nl.text;
      }
    }
  }
  // If the English wording changed so that no row matched, the loops would compare nothing and the
  // test would pass without this count.
  EXPECT_GT(named, 0) << "no Dutch text carries a key whose English says \"the Panel\"";
}

TEST_F(TranslatedPlacesTest, MarkedUpWebTextsKeepTheirBreaksAndLink) {
  const std::string ja = formatted("ja_JP.UTF-8", "web_releases_no_avail", {"Debian 12 x86_64"});
  EXPECT_NE(std::string::npos, ja.find("<br>( Debian 12 x86_64 ) 入手可能です。<br>")) << ja;
  EXPECT_NE(std::string::npos, ja.find("<a href=\"preferences.html\">他のソースの使用</a>")) << ja;
  const std::string nl = formatted("nl_NL.UTF-8", "web_releases_no_avail", {"Debian 12 x86_64"});
  const std::vector<std::string> lines = split(nl, "<br>");
  // lines[1] is read next, so at least one break must exist before going on.
  ASSERT_LE(2u, lines.size()) << nl;
  // A find() result of 0 means that the line starts with this text, directly after the first
  // break.
  EXPECT_EQ(0u, lines[1].find("( Debian 12 x86_64 ) beschikbaar")) << nl;
  EXPECT_NE(std::string::npos, nl.find("<a href=\"preferences.html\">andere bron</a>")) << nl;
  for (const char* code : {"ja", "nl"}) {
    SCOPED_TRACE(code);
    const std::string text = code == std::string("ja") ? ja : nl;
    // One part more than the number of links, so this asks for exactly one link.
    EXPECT_EQ(1u, split(text, "<a ").size() - 1);
    EXPECT_EQ(std::string::npos, text.find("<br />"));
    const std::string notice = T(code, "web_selfupgrade_autorefresh1");
    // Two parts mean exactly one break in the first piece of the notice.
    EXPECT_EQ(2u, split(notice, "<br>").size()) << notice;
  }
  // The program's three pieces are joined first and then cut at the break; part 1 is the sentence
  // after it. It must read whole, so the blanks around the middle piece are checked with the
  // words.
  EXPECT_EQ("Als u tegen problemen aanloopt, volg dan deze link.",
            split(T("nl", "web_selfupgrade_autorefresh1") + T("nl", "web_selfupgrade_autorefresh2") +
                      T("nl", "web_selfupgrade_autorefresh3"),
                  "<br>")[1]);
  // The counter reads the selected number before the total.
  EXPECT_EQ("(3 / 10 選択済み)", "(" + T("ja", "web_compcount1") + "3" + T("ja", "web_compcount2") + "10" +
                                      T("ja", "web_compcount3") + ")");
  // The numbers differ, so a language that put the total first would show. The middle piece
  // carries its own blanks: " van " here and " / " in Japanese.
  EXPECT_EQ("(3 van 10 geselecteerd)", "(" + T("nl", "web_compcount1") + "3" + T("nl", "web_compcount2") +
                                           "10" + T("nl", "web_compcount3") + ")");
}

// The usage text of each language in the layout its tables are written for.
TEST_F(TranslatedPlacesTest, UsageTextsKeepTheirLanguagesLayout) {
  using usage_parser::columns;
  // The pieces are joined with nothing between them, so any line break or blank at a joint has to
  // be in the pieces themselves.
  const std::string ja10 = T("ja", "usage10"), ja20 = T("ja", "usage20"), ja30 = T("ja", "usage30");
  const std::string ja = ja10 + ja20 + ja30;
  EXPECT_EQ(0u, ja.find("使用状況: zedeviduv_ozozirovi [OPTIONS]\n\n"));
  // The last fragment is English on purpose of the test: the Japanese usage text must contain that
  // passage untranslated, with its line break after "selected".
  for (const char* fragment :
       {"Proxy サーバオプション:", "（「dedicated」「zb」「vserver」のいずれかになります）",
        "Upgrade all installed components of the selected\nproduct version"}) {
    EXPECT_NE(std::string::npos, ja.find(fragment)) << fragment;
  }
  const std::string end = "--usage,\n--help このヘルプページを表示します\n\n";
  // The last occurrence must start exactly its own length before the end, which means that the
  // text ends with it.
  EXPECT_EQ(ja.size() - end.size(), ja.rfind(end));
  // No line of the first piece may be indented. An empty line passes, because find() then gives
  // npos and not 0.
  for (const std::string& line : split(ja10, "\n")) EXPECT_NE(0u, line.find(' ')) << line;
  // In the later pieces only the first line is indented, by a single blank before its "--"; the
  // inner loop therefore starts at 1.
  for (const std::string* piece : {&ja20, &ja30}) {
    const std::vector<std::string> lines = split(*piece, "\n");
    EXPECT_EQ(0u, lines[0].find(" --")) << lines[0];
    EXPECT_NE(0u, lines[0].find("  ")) << lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_NE(0u, lines[i].find(' ')) << lines[i];
  }

  const std::string nl10 = T("nl", "usage10"), nl20 = T("nl", "usage20"), nl30 = T("nl", "usage30");
  EXPECT_EQ(0u, nl10.find("Gebruik: zedeviduv_ozozirovi [OPTIES]\n\n"));
  const usage_parser::Layout dutch{90, {"  Voorbeelden:", "  Bijvoorbeeld:"}, "Opmerking: "};
  for (const char* key : usage_parser::kPieceKeys) {
    // The faults are gathered into one string and compared with "", so a failure prints all faults
    // of the piece together.
    std::string faults;
    for (const std::string& f : usage_parser::layoutFaults(key, T("nl", key), dutch)) faults += f + "\n";
    EXPECT_EQ("", faults);
  }
  // A description one column early is a layout fault.
  std::string shifted = nl30;
  // The 25 characters found are replaced by 24, which pulls the description one column to the
  // left. This shows that layoutFaults() does report a shift, so the empty results above mean
  // something. If the entry were not found, replace() would throw.
  shifted.replace(shifted.find("    --debug              "), 25, "    --debug             ");
  EXPECT_FALSE(usage_parser::layoutFaults("usage30", shifted, dutch).empty());

  for (const char* code : {"ja", "nl"}) {
    // Joined so that an option is found in whichever piece it stands.
    const std::string all = T(code, "usage10") + T(code, "usage20") + T(code, "usage30");
    for (const char* absent : {"--enable-feedback", "--disable-feedback"}) {
      EXPECT_EQ(std::string::npos, all.find(absent)) << code << " " << absent;
    }
    // The entry of --disable-major-updates says nothing about patches.
    const std::size_t at = all.find("--disable-major-updates\n");
    // Must stop the test here, since substr() throws when it starts at npos.
    ASSERT_NE(std::string::npos, at) << code;
    // The entry runs from the option to the next blank line. With no blank line after it, the
    // count becomes very large and substr() takes the rest of the text.
    const std::string entry = all.substr(at, all.find("\n\n", at) - at);
    EXPECT_EQ(std::string::npos, entry.find("patch")) << entry;
    // The Japanese word for patch; both words are looked for in both languages.
    EXPECT_EQ(std::string::npos, entry.find("パッチ")) << entry;
  }
  EXPECT_EQ(std::string::npos, (nl10 + nl20 + nl30).find("--show-installation-types"));
  // Wide characters take two columns.
  EXPECT_EQ(4u, columns("使用"));
  // 1 + 1 + 2 + 2 + 1: the accented letter takes one column despite its two bytes, and each
  // full-width bracket takes two.
  EXPECT_EQ(7u, columns("aö（）x"));
}

TEST_F(TranslatedPlacesTest, TheCatalogueSelectsAndSwitchesTheLanguagesByName) {
  struct Case {
    const char* given;
    const char* locale;
    const char* code;  // "" for English
  };
  // Hyphen and underscore forms lead to the same UTF-8 locale. Japanese in another encoding,
  // "ja_JP.eucJP", is not served as Japanese but falls back to en_US. The order matters as well:
  // the cases move from Japanese to Dutch and then to English, so switching away from a language
  // is tested too.
  const Case cases[] = {
      {"ja_JP", "ja_JP.UTF-8", "ja"},       {"ja-JP", "ja_JP.UTF-8", "ja"},
      {"nl_NL", "nl_NL.UTF-8", "nl"},       {"nl-NL", "nl_NL.UTF-8", "nl"},
      {"nl_NL.UTF-8", "nl_NL.UTF-8", "nl"}, {"ja_JP.eucJP", "en_US", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // Sets the locale that the static getMessage() reads, so it has to come before the lookups of
    // each case.
    Messages::setLocale(c.given);
    EXPECT_EQ(c.locale, Messages::getLocale());
    // The empty code becomes a null pointer, which catalogueText() takes as English.
    const Language* language = *c.code ? &translation_checker::language(c.code) : nullptr;
    for (const char* key : {"Ziradizi", "user_canceled", "err_deps_too_deep", "param_value_rejected",
                            "web_continue", "ask_customer_feedback", "web_customer_feedback",
                            "web_component_asterisk", "web_products_installed_success"}) {
      std::string expected;
      ASSERT_TRUE(translation_checker::catalogueText(language, key, expected));
      EXPECT_EQ(expected, Messages::getMessage(key)) << key;
    }
  }
  // The error text of err_rc_param wins over the general one.
  Messages::setLocale("ja_JP");
  // The closing blank is part of the text and is compared with it.
  EXPECT_EQ("rc ファイルに不明なパラメータがあります: ", Messages::getMessage("err_rc_param"));
  EXPECT_EQ("Holvantis 製品インストーラ", Messages::getMessage("Ziradizi"));
  // size() counts bytes: nine letters and a blank, then eight Japanese characters of three bytes
  // each, 10 + 24 = 34.
  EXPECT_EQ(34u, Messages::getMessage("Ziradizi").size());
  Messages::setLocale("nl_NL");
  EXPECT_EQ("Onbekende parameter in het rc-bestand: ", Messages::getMessage("err_rc_param"));
  // The lambda takes the row of the same key from part[0], past the catalogue's choice between the
  // tables. The two texts must differ, or the lookup above could not tell which of them was
  // served.
  EXPECT_NE(T("nl", "err_rc_param"), [] {
    std::string general;
    for (const auto& row : translation_checker::tablesOf(translation_checker::language("nl")).part[0]) {
      if (row.key == "err_rc_param") general = row.text;
    }
    return general;
  }());
  // The English-only keys stay English under both and nothing is logged for them.
  const std::string mailBefore = Log::getMailText();
  Messages::setLocale("ja_JP");
  std::string english;
  ASSERT_TRUE(translation_checker::catalogueText(nullptr, "web_customer_feedback", english));
  EXPECT_EQ(english, Messages::getMessage("web_customer_feedback"));
  // Only what was logged after the snapshot is searched for "unlocalized".
  EXPECT_EQ(std::string::npos, Log::getMailText().find("unlocalized", mailBefore.size()));
}

}  // namespace
