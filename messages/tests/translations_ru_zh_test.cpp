// The Russian, Simplified Chinese and Traditional Chinese catalogues where
// the program puts their texts: the rows other code relies on, the values
// filled in the English order, the pieces joined without a placeholder, the
// web page contexts, the usage text's layout, and the catalogue's choice of
// language by name and from the environment.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "log/log.h"
#include "messages/english_tables.h"
#include "messages/messages.h"
#include "messages/tests/catalogue_fixture.h"
#include "messages/tests/translation_checker.h"

namespace {

using translation_checker::Language;

using catalogue_test::filled;

using RussianChineseTest = catalogue_test::CatalogueTest;

// The rows that other code, the documentation or the user rely on word for
// word, as the catalogue serves them.
TEST_F(RussianChineseTest, LoadBearingRowsReadExactly) {
  struct Case {
    const char* locale;
    const char* key;
    std::string text;
  };
  // A backslash-n written with two backslashes, as in the web confirmations, is the two characters
  // that a script string needs. In the other texts it is a real line break. Placeholders are
  // compared unfilled.
  const Case cases[] = {
      {"ru_RU.UTF-8", "Ziradizi", "Holvantis Products Installer"},
      {"zh_CN.UTF-8", "Ziradizi", "Holvantis产品安装程序"},
      {"zh_TW.UTF-8", "Ziradizi", "Holvantis產品安裝程式"},
      {"ru_RU.UTF-8", "hello_page_bottom", "N) Следующая страница;  Q) Отменить установку\nВыберите действие [N]: "},
      {"zh_CN.UTF-8", "hello_page_bottom", "N) 下一页；Q) 取消安装\n选择操作[N]: "},
      {"zh_TW.UTF-8", "hello_page_bottom", "N) 下一頁；Q) 取消安裝\n選擇操作[N]: "},
      {"ru_RU.UTF-8", "strong_yesno_bottom", "Введите \"Yes\" (Да) или \"No\" (Нет): \n"},
      {"ru_RU.UTF-8", "yesno_bottom", "Y) Да;  N) Нет\nВведите Y для ответа \"Да\" или N для ответа \"нет\": "},
      {"zh_CN.UTF-8", "yesno_bottom", "Y) 是；  N) 否\n键入 Y 表示“是”，或 N 表示“否”："},
      {"zh_TW.UTF-8", "yesno_bottom", "Y) 是；  N) 否\n輸入 Y 表示“是”，或 N 表示“否”："},
      {"ru_RU.UTF-8", "err_rc_param", "Неизвестный параметр в файле rc: "},
      {"zh_CN.UTF-8", "err_rc_param", "参数名必须以字母开始。"},
      {"zh_TW.UTF-8", "err_rc_param", "參數名必須以字母開始。"},
      {"ru_RU.UTF-8", "err_cmd_override",
       "Указано неверное сочетание параметров.\nПараметры %s и %s не могут использоваться вместе.\n"
       "Подробные сведения можно найти в справке по установщику (запустите Holvantis Products Installer с "
       "параметром --help)."},
      {"zh_CN.UTF-8", "err_cmd_override",
       "您已指定组合错误的选项。\n不可以同时使用选项%s和%s。\n"
       "请参照安装程序帮助页面获取详细信息(运行Holvantis产品安装程序和--help选项)。"},
      {"zh_TW.UTF-8", "err_cmd_override",
       "您已指定組合錯誤的選項。\n不可以同時使用選項%s和%s。\n"
       "請參照安裝程式說明頁面獲取詳細資訊(執行Holvantis產品安裝程式和--help選項)。"},
      {"ru_RU.UTF-8", "err_bool_val",
       "Указано неверное значение '%s' для параметра '%s'.\n"
       "Для этого параметра можно использовать только значения 'yes' и 'no'."},
      {"zh_CN.UTF-8", "err_user_lost", "您刚已按下Ctrl + D结束会话。"},
      {"zh_TW.UTF-8", "err_user_lost", "您剛已按下Ctrl + D結束工作階段。"},
      {"ru_RU.UTF-8", "web_iup_cancel_confirm", "Установка продукта не завершена.\\nОтменить операцию?"},
      {"ru_RU.UTF-8", "web_uc_cancel_confirm", "Обновление компонентов еще не завершено.\\nОтменить операцию?"},
      {"zh_CN.UTF-8", "web_iup_cancel_confirm", "产品安装未完成。\\n仍要取消？"},
      {"zh_TW.UTF-8", "web_iup_cancel_confirm", "產品安裝未完成。\\n仍要取消？"},
      {"ru_RU.UTF-8", "web_compcount2", " из "},
      {"zh_CN.UTF-8", "web_compcount3", "已选"},
      {"zh_TW.UTF-8", "web_compcount3", "已選"},
      {"ru_RU.UTF-8", "web_releases_no_avail",
       "Выбранный источник не содержит продуктов<br> для вашей операционной системы (%s).<br><br>"
       "Вы можете проверить <a href=\"preferences.html\">другой источник</a>.<br>"},
      {"zh_CN.UTF-8", "web_releases_no_avail",
       "所选来源中没有<br>( %s )适用于<br>您操作系统的产品。<br><br>请使用<a href=\"preferences.html\">其他来源</a>。<br>"},
      {"zh_TW.UTF-8", "web_releases_no_avail",
       "所選來源中沒有<br>( %s )適用於<br>您作業系統的產品。<br><br>請使用<a href=\"preferences.html\">其他來源</a>。<br>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.key);
    // Each case builds a catalogue for its own locale, so the result does not depend on the
    // language that another test has selected for the program.
    Messages::messages_rep catalogue(c.locale);
    EXPECT_EQ(c.text, catalogue.getMessage(c.key));
  }
  // The byte lengths come from the literals: nine ASCII letters and six
  // ideographs of three bytes each.
  EXPECT_EQ(27u, Messages::messages_rep("zh_CN.UTF-8").getMessage("Ziradizi").size());
  EXPECT_EQ(27u, Messages::messages_rep("zh_TW.UTF-8").getMessage("Ziradizi").size());
  // All ASCII, so the byte count equals the character count: 9 + 1 + 8 + 1 + 9.
  EXPECT_EQ(28u, Messages::messages_rep("ru_RU.UTF-8").getMessage("Ziradizi").size());
  // Five ideographs, the eight bytes of "Ctrl + D", six more ideographs and the full stop: 15 + 8
  // + 18 + 3.
  EXPECT_EQ(44u, Messages::messages_rep("zh_TW.UTF-8").getMessage("err_user_lost").size());
}

TEST_F(RussianChineseTest, ValuesFillTheTextsInTheEnglishOrder) {
  struct Case {
    const char* locale;
    const char* key;
    // Listed in the order in which the English text takes them, which is the order the program
    // supplies.
    std::vector<std::string> values;
    std::string expected;
  };
  // The values of a case differ from one another, so a swapped pair shows in the result: with 3
  // and 12 exchanged, the Russian counter would read 12 из 3.
  const Case cases[] = {
      {"ru_RU.UTF-8", "components_page_num_selected", {"3", "12"}, "Выбрано компонентов: 3 из 12"},
      {"zh_CN.UTF-8", "components_page_num_selected", {"3", "12"}, "3/12组件已选"},
      {"zh_TW.UTF-8", "components_page_num_selected", {"3", "12"}, "3/12組件已選"},
      {"ru_RU.UTF-8", "err_pkg_downgrade", {"foo", "1.0", "2.0"},
       "Не удалось понизить версию пакета 'foo' до 1.0: версия 2.0 является текущей."},
      {"zh_CN.UTF-8", "err_pkg_downgrade", {"foo", "1.0", "2.0"}, "无法将'foo'降级到版本1.0:\n当前安装的版本是2.0。"},
      {"zh_TW.UTF-8", "err_pkg_downgrade", {"foo", "1.0", "2.0"}, "無法將'foo'降級到版本1.0:\n當前安裝的版本是2.0。"},
      {"ru_RU.UTF-8", "goto_webinterface_url", {"https://host:8443/"},
       "\nВеб-интерфейс был запущен.\n  Откройте в браузере страницу https://host:8443/.\n\n"},
      {"ru_RU.UTF-8", "err_inf3_root", {"/tmp/products.inf3"},
       "Корневой элемент XML не найден в файле /tmp/products.inf3"},
      {"zh_CN.UTF-8", "err_inf3_root", {"/tmp/products.inf3"}, "未在文件 /tmp/products.inf3 中找到 XML 根元素"},
      {"zh_TW.UTF-8", "err_inf3_root", {"/tmp/products.inf3"}, "未在檔案 /tmp/products.inf3 中找到 XML 根元素"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.key);
    EXPECT_EQ(c.expected, filled(Messages::messages_rep(c.locale).getMessage(c.key), c.values));
  }
}

// Where the sentence's word order differs from the English one, each value
// still stands where its meaning belongs: the positions of the filled values
// are those the sentence gives them.
TEST_F(RussianChineseTest, EachValueStandsWhereItsMeaningBelongs) {
  struct Case {
    const char* key;
    std::vector<std::string> values;
    // The words that must stand before each value, per language.
    std::vector<std::string> ru, cn, tw;
  };
  // The lead-in words tie a value to its role. For err_copy3 the source has to follow the word for
  // file and the target the word for into, so a sentence that exchanged the two paths would fail
  // even with both paths present.
  const Case cases[] = {
      {"err_cmd_override", {"--install-everything", "--upgrade-installed-components"},
       {"Параметры ", " и "}, {"选项", "和"}, {"選項", "和"}},
      {"err_copy3", {"/a/src", "/b/dst"}, {"файл ", " в "}, {"文件 ", "复制到 "}, {"檔案 ", "拷貝到 "}},
      {"err_bool_val", {"maybe", "USE_YUM"}, {"значение '", "параметра '"}, {"错误的值“", "参数“"},
       {"錯誤的值“", "參數“"}},
      {"err_deps_install_build", {"libfoo", "bar"}, {"зависимость для \"", "пакет \""}, {"无法解析“", "程序包“"},
       {"無法解析“", "程式包“"}},
      {"err_cvsup_create", {"/usr/local/etc/supfile", "/tmp/tmpl"}, {"cvsup ", "шаблона "},
       {"cvsup 配置文件 ", "模板为 "}, {"cvsup 設定檔 ", "模板為 "}},
      {"insttypes_page_hdr1", {"Tarvo"}, {"для "}, {"为"}, {"為"}},
      {"err_dep_from_pkg_unresolved", {"bar", "libfoo"}, {"", "\""}, {"", "\""}, {"", "\""}},
  };
  for (const Case& c : cases) {
    for (const char* locale : {"ru_RU.UTF-8", "zh_CN.UTF-8", "zh_TW.UTF-8"}) {
      SCOPED_TRACE(std::string(locale) + " " + c.key);
      const std::string out = filled(Messages::messages_rep(locale).getMessage(c.key), c.values);
      // The first letter is enough to tell Russian from the others, but both Chinese names begin
      // with z and need the full comparison.
      const std::vector<std::string>& before =
          locale[0] == 'r' ? c.ru : std::string(locale) == "zh_CN.UTF-8" ? c.cn : c.tw;
      // Each search begins where the previous match ended, so the values must also appear in the
      // listed order and cannot be matched twice.
      std::size_t from = 0;
      for (std::size_t i = 0; i < c.values.size() && i < before.size(); ++i) {
        // Searches for lead-in and value as one string, for example "Параметры
        // --install-everything", so nothing may stand between them.
        const std::size_t at = out.find(before[i] + c.values[i], from);
        EXPECT_NE(std::string::npos, at) << "value " << i << " in " << out;
        // Moves on only after a match. After a miss the position is npos, and adding to it would
        // wrap around and start the next search at a meaningless place.
        if (at != std::string::npos) from = at + before[i].size() + c.values[i].size();
      }
    }
  }
  // The dependency line of a report keeps its four leading blanks.
  for (const char* locale : {"ru_RU.UTF-8", "zh_CN.UTF-8", "zh_TW.UTF-8"}) {
    const std::string line = filled(Messages::messages_rep(locale).getMessage("pkg_select_depend"), {"a", "b"});
    EXPECT_EQ("    ", line.substr(0, 4)) << locale;
    // Together with the line above this means exactly four blanks: a fifth would fail here.
    EXPECT_NE(' ', line[4]) << locale;
  }
  // The Russian components page names the component once, in its quotes.
  const std::string body5 =
      filled(Messages::messages_rep("ru_RU.UTF-8").getMessage("options_page_body5"), {"mysql"});
  EXPECT_NE(std::string::npos, body5.find("Компонент 'mysql':"));
}

// Texts that the program joins with a value and no placeholder.
TEST_F(RussianChineseTest, JoinedPiecesReadAsOneSentence) {
  Messages::messages_rep ru("ru_RU.UTF-8");
  // The two halves stand around the product name. The first must end in a blank, and the second
  // begins directly with the full stop, so a blank gained or lost at either joint changes the
  // sentence.
  EXPECT_EQ("У вас установлена версия продукта Tarvo 10.4.\nОбновить эту версию?",
            ru.getMessage("releases_upgrade_request1") + "Tarvo 10.4" + ru.getMessage("releases_upgrade_request2"));
  // The blank after the percent sign comes from the other piece, so this text must not begin with
  // one of its own.
  EXPECT_EQ("100% завершена.", "100% " + ru.getMessage("download_done"));
  EXPECT_EQ("Имеются 12 пакеты, которые необходимо обновить для установки\nпродукта.\n",
            ru.getMessage("packages_page_body3") + "12" + ru.getMessage("packages_page_body4"));

  for (const char* locale : {"zh_CN.UTF-8", "zh_TW.UTF-8"}) {
    SCOPED_TRACE(locale);
    Messages::messages_rep zh(locale);
    const std::string packages = zh.getMessage("packages_page_body3") + "12" + zh.getMessage("packages_page_body4");
    // Chinese sets the number directly against the characters around it, so neither half may bring
    // a blank to the joint.
    EXPECT_EQ(std::string::npos, packages.find(" 12")) << packages;
    EXPECT_EQ(std::string::npos, packages.find("12 ")) << packages;
    EXPECT_NE(' ', zh.getMessage("releases_upgrade_request1").back());
    EXPECT_NE(' ', zh.getMessage("releases_upgrade_request2").front());
  }

  // Russian keeps the joint blanks of the English text; Chinese drops them
  // but for the proxy page's option lines and the texts that continue a
  // number or the display name.
  const std::vector<std::string> joined = {
      "components_page_hdr1", "err_chk_md5", "err_port_mtime", "err_read_port_options",
      "err_read_prodsinfo", "err_set_port_options", "err_zbagent_connect_rsn",
      "install_install_package", "install_install_port", "install_remove", "install_upgrade_port",
      "options_page_body1", "packages_page_body1", "packages_page_body2", "packages_page_body3",
      "packages_page_body4", "packages_page_body5", "packages_page_body6", "proxy_auth",
      "proxy_proxy_host", "read_dir_pkglist", "releases_upgrade_request1", "source_product_source",
      "source_system_source", "download_file", "download_done"};
  // These two sets hold the keys for which a Chinese text does have a blank at that end. The
  // comparisons below work both ways, so a listed key must have its blank and an unlisted one must
  // not.
  const std::set<std::string> chineseLeading = {"proxy_auth", "proxy_proxy_host", "options_page_body1"};
  const std::set<std::string> chineseTrailing = {"proxy_auth"};
  // These catalogues live outside the loop because the loop keeps references and pointers to the
  // texts they serve.
  Messages::messages_rep en("en_US");
  Messages::messages_rep cn("zh_CN.UTF-8");
  Messages::messages_rep tw("zh_TW.UTF-8");
  for (const std::string& key : joined) {
    SCOPED_TRACE(key);
    const std::string& english = en.getMessage(key.c_str());
    const std::string& russian = ru.getMessage(key.c_str());
    // Compares two yes-or-no answers, not the characters themselves: Russian must have a blank at
    // this end exactly when English has one. front and back need a text that is not empty, so a
    // key whose text may be empty does not belong in the list.
    EXPECT_EQ(english.front() == ' ', russian.front() == ' ');
    EXPECT_EQ(english.back() == ' ', russian.back() == ' ');
    for (const std::string* chinese : {&cn.getMessage(key.c_str()), &tw.getMessage(key.c_str())}) {
      EXPECT_EQ(chineseLeading.count(key) > 0, chinese->front() == ' ');
      EXPECT_EQ(chineseTrailing.count(key) > 0, chinese->back() == ' ');
    }
  }
}

TEST_F(RussianChineseTest, WebTextsFitTheirPlaces) {
  struct Case {
    const char* locale;
    std::string counter;
    std::string noticeEnd;
  };
  const Case cases[] = {
      {"ru_RU.UTF-8", "(3 из 10 выбрано)", "воспользуйтесь этой ссылкой."},
      {"zh_CN.UTF-8", "(3/10已选)", "请点击链接."},
      {"zh_TW.UTF-8", "(3/10已選)", "連結."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    Messages::messages_rep t(c.locale);
    // Builds the counter as the page does, from three texts around two numbers. In Russian the
    // middle piece is " из " with its blanks, giving 3 из 10; in Chinese it is a bare slash,
    // giving 3/10.
    EXPECT_EQ(c.counter, "(" + t.getMessage("web_compcount1") + "3" + t.getMessage("web_compcount2") + "10" +
                             t.getMessage("web_compcount3") + ")");
    const std::string notice = t.getMessage("web_selfupgrade_autorefresh1");
    // The first and last occurrence being the same one means that there is exactly one line break
    // tag. The npos test has to come with it, because with no tag at all both searches return npos
    // and would be equal.
    EXPECT_TRUE(notice.find("<br>") != std::string::npos && notice.find("<br>") == notice.rfind("<br>"));
    const std::string joined = notice + t.getMessage("web_selfupgrade_autorefresh2") +
                               t.getMessage("web_selfupgrade_autorefresh3");
    // Compares the end of the joined notice, which shows that the three pieces are put together in
    // the right order and that the last one closes the sentence.
    EXPECT_EQ(c.noticeEnd, joined.substr(joined.size() - c.noticeEnd.size()));
    const std::string releases = filled(t.getMessage("web_releases_no_avail"), {"Debian 12 x86_64"});
    EXPECT_NE(std::string::npos, releases.find("<a href=\"preferences.html\">"));
    // The line above proves that there is a link; this one proves that there is just one.
    EXPECT_EQ(releases.find("<a "), releases.rfind("<a "));
    EXPECT_EQ(std::string::npos, releases.find("<br />"));
    // No other web text carries markup, and the page title no line break.
    for (std::size_t i = 0; i < english_web.size; ++i) {
      // The keys come from the English web table, so a web text added later is checked here
      // without a change to this test.
      const std::string key = english_web.entries[i].key;
      if (key == "web_releases_no_avail" || key == "web_selfupgrade_autorefresh1") continue;
      EXPECT_EQ(std::string::npos, t.getMessage(key.c_str()).find('<')) << key;
    }
    EXPECT_EQ(std::string::npos, t.getMessage("web_caption").find('\n'));
  }
  EXPECT_EQ("所选来源中没有<br>( Debian 12 x86_64 )适用于<br>您操作系统的产品。<br><br>请使用"
            "<a href=\"preferences.html\">其他来源</a>。<br>",
            filled(Messages::messages_rep("zh_CN.UTF-8").getMessage("web_releases_no_avail"),
                      {"Debian 12 x86_64"}));
}

// Splits at line breaks. A final line break adds no extra element, but a blank line before the end
// counts: "a\n\n" gives "a" and an empty line. Text after the last line break is kept as a line of
// its own.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// Screen columns of a line: East Asian wide characters and full-width marks
// take two.
std::size_t columns(const std::string& line) {
  // Counts per character, not per byte, because a Chinese character takes three bytes but two
  // columns, and a Cyrillic letter two bytes but one column.
  std::size_t n = 0;
  for (std::size_t i = 0; i < line.size();) {
    const unsigned char b = line[i];
    const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k <= extra && i + k < line.size(); ++k) cp = (cp << 6) | (line[i + k] & 0x3F);
    // Besides the wide ranges, the curly quotes 0x201C and 0x201D count as two columns, since the
    // Chinese texts use them as full-width marks. Without them a line with quotes would be
    // measured too short against the 80-column limit.
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6) || cp == 0x201C || cp == 0x201D;
    n += wide ? 2 : 1;
    i += extra + 1;
  }
  return n;
}

TEST(RussianChineseUsageTest, TheUsageTextsFollowTheirLayouts) {
  {
    Messages::messages_rep ru("ru_RU.UTF-8");
    const std::string u10 = ru.getMessage("usage10"), u20 = ru.getMessage("usage20"),
                      u30 = ru.getMessage("usage30");
    // A position of 0 means that the text begins with this line, which a plain search for its
    // presence would not show.
    EXPECT_EQ(0u, u10.find("Использование: zedeviduv_ozozirovi [ПАРАМЕТРЫ]\n\n"));
    // An empty line has no first character to judge, so the letter x takes its place and lets it
    // pass.
    for (const std::string& line : linesOf(u10)) EXPECT_NE(' ', line.empty() ? 'x' : line[0]) << line;
    const std::vector<std::string> lines30 = linesOf(u30);
    // The first line of usage30 is the one line in that piece that begins with a blank, so the
    // loop after it starts at 1.
    EXPECT_EQ(0u, lines30.front().find(" --use-existing-ports "));
    for (std::size_t i = 1; i < lines30.size(); ++i) EXPECT_NE(' ', lines30[i].empty() ? 'x' : lines30[i][0]);
    const std::vector<std::string> lines20 = linesOf(u20);
    ASSERT_EQ(4u, lines20.size());  // the last is the blank line
    EXPECT_EQ("    --install-system-only", lines20[0]);
    // The option line is 25 characters long, four blanks and 21 for the name, and the two lines of
    // explanation begin in the column right after it.
    for (int i : {1, 2}) EXPECT_EQ(25u, lines20[i].find_first_not_of(' '));
    EXPECT_NE(std::string::npos, u10.find("--select-product-id <КОД_ПРОДУКТА> \\\n--select-release-(id|latest|current) \\\n"
                                          "--install-component или --install-everything или"));
    EXPECT_NE(std::string::npos,
              u10.find("\n--no-space-check Установить пакеты, даже если на диске мало свободного пространства.\n"));
    for (const std::string* piece : {&u10, &u20, &u30}) {
      EXPECT_EQ("\n\n", piece->substr(piece->size() - 2));
      // The Russian lines may be up to 180 columns wide, while the Chinese ones below must fit in
      // 80.
      for (const std::string& line : linesOf(*piece)) EXPECT_GE(180u, columns(line)) << line;
    }
  }
  for (const char* locale : {"zh_CN.UTF-8", "zh_TW.UTF-8"}) {
    SCOPED_TRACE(locale);
    Messages::messages_rep zh(locale);
    const bool cn = std::string(locale) == "zh_CN.UTF-8";
    const std::string u10 = zh.getMessage("usage10"), u20 = zh.getMessage("usage20"),
                      u30 = zh.getMessage("usage30");
    // The three pieces are joined in the order in which they make up the usage text, so the width
    // and fragment checks see it whole.
    const std::string whole = u10 + u20 + u30;
    EXPECT_EQ(0u, u10.find("使用: zedeviduv_ozozirovi [OPTIONS]\n\n"));
    for (const std::string& line : linesOf(u10)) EXPECT_NE(' ', line.empty() ? 'x' : line[0]) << line;
    const std::vector<std::string> lines30 = linesOf(u30);
    EXPECT_EQ(0u, lines30.front().find(" --use-existing-ports "));
    for (std::size_t i = 1; i < lines30.size(); ++i) EXPECT_NE(' ', lines30[i].empty() ? 'x' : lines30[i][0]);
    EXPECT_EQ("\n\n", u30.substr(u30.size() - 2));
    const std::vector<std::string> lines20 = linesOf(u20);
    ASSERT_EQ(2u, lines20.size());
    // The option with its indent takes 25 columns and the eight blanks bring it to 33. The next
    // check wants the explanation to begin exactly there, with no ninth blank.
    EXPECT_EQ(0u, lines20[0].find(std::string("    --install-system-only") + std::string(8, ' ')));
    EXPECT_NE(' ', lines20[0][33]);
    // The second line is indented to the same column 33. The length 36 counts bytes: 33 blanks and
    // the three bytes of the full-width bracket.
    EXPECT_EQ(std::string(33, ' ') + "（", lines20[1].substr(0, 36));
    EXPECT_EQ("）", lines20[1].substr(lines20[1].size() - 3));
    // The piece ends in a single line break, unlike the Russian usage20, which closes with a blank
    // line.
    EXPECT_NE('\n', u20[u20.size() - 2]);
    for (const std::string& line : linesOf(whole)) EXPECT_GE(80u, columns(line)) << line;
    // These options must not appear anywhere in the Chinese usage text.
    for (const char* left : {"--installation-type", "--show-installation-types", "--show-options"})
      EXPECT_EQ(std::string::npos, whole.find(left)) << left;
    // The fragments include passages that stand in English inside the Chinese text, and an English
    // "or" next to a Chinese one. They are pinned as they are, so translating them makes this test
    // fail.
    for (const std::string& fragment :
         {std::string("\nSelect the latest product version available for\nyour operating system\n"),
          std::string(cn ? "FreeBSD-specific 选项" : "FreeBSD-specific 選項"),
          std::string("(可能的值是'dedicated', 'zb', 'vserver')"), std::string("repodata, directory."),
          std::string(cn ? "<.inf3文件的URL或绝对路径>" : "<.inf3檔的URL或絕對路徑>"),
          std::string("--install-component or --install-everything 或 --upgrade-installed-components\n")}) {
      EXPECT_NE(std::string::npos, whole.find(fragment)) << fragment;
    }
  }
}

TEST(ColumnsTest, WideCharactersTakeTwoColumns) {
  // Checks the measure that the layout test relies on. In the second case the full-width bracket
  // counts as two columns like the ideographs, which gives six.
  EXPECT_EQ(4u, columns("ab c"));
  EXPECT_EQ(6u, columns("安装）"));
  EXPECT_EQ(7u, columns("Установ"));  // Cyrillic letters are narrow
}

TEST_F(RussianChineseTest, SwitchingKeepsNoTextOfTheLanguageBefore) {
  // Traditional Chinese is chosen first so that there is a language whose texts could be left
  // behind. The short name is accepted here and reported back with its encoding.
  Messages::setLocale("zh_TW");
  EXPECT_EQ("zh_TW.UTF-8", Messages::getLocale());
  Messages::setLocale("ru_RU");
  EXPECT_EQ("ru_RU.UTF-8", Messages::getLocale());
  const Language& russian = translation_checker::language("ru");
  const Language& traditional = translation_checker::language("zh_TW");
  // A set, so a key that stands in more than one English table is checked once.
  std::set<std::string> keys;
  for (const MessageTable* table : {&english_general, &english_web, &english_errors}) {
    for (std::size_t i = 0; i < table->size; ++i) keys.insert(table->entries[i].key);
  }
  std::size_t wrong = 0;
  for (const std::string& key : keys) {
    std::string expected, chinese;
    ASSERT_TRUE(translation_checker::catalogueText(&russian, key, expected));
    const std::string& text = Messages::getMessage(key.c_str());
    // Counts each mismatch but names just the first five, so a catalogue that did not switch at
    // all gives a short report. The check after the loop still shows the total.
    if (text != expected && ++wrong <= 5) ADD_FAILURE() << key;
    // Some texts are the same in both languages, and for those a match proves nothing, so the
    // Chinese text must also differ from the Russian one before it counts as left over.
    if (translation_checker::catalogueText(&traditional, key, chinese) && !chinese.empty() &&
        text == chinese && chinese != expected) {
      ADD_FAILURE() << key << " still reads Traditional Chinese";
    }
  }
  EXPECT_EQ(0u, wrong);
  for (const char* english : {"ask_customer_feedback", "web_customer_feedback", "web_component_asterisk",
                              "web_products_installed_success"}) {
    std::string text;
    // A null language asks for the English text, which is what a key that stays English must show
    // even while Russian is selected.
    ASSERT_TRUE(translation_checker::catalogueText(nullptr, english, text));
    EXPECT_EQ(text, Messages::getMessage(english)) << english;
  }
}

// Runs the catalogue probe with exactly LC_ALL set.
std::string probeLocale(const std::string& lcAll, std::string& text, std::string& mail) {
  // mkdtemp writes the generated name over the X characters, so this has to be a writable array
  // and not a pointer to a literal.
  char tmpl[] = "/tmp/ziradizi-ru-zh-probe-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const std::string variable = "LC_ALL=" + lcAll;
    // The environment of the probe holds this one variable, so LANG and the other locale variables
    // of the person running the tests cannot influence the choice.
    char* env[] = {const_cast<char*>(variable.c_str()), nullptr};
    char* argv[] = {const_cast<char*>(CATALOGUE_PROBE), const_cast<char*>(dir.c_str()), nullptr};
    ::execve(CATALOGUE_PROBE, argv, env);
    // Reached when execve fails. _Exit ends the child without running the exit handlers or
    // flushing the output buffers that it inherited from the test process, which would otherwise
    // print things twice.
    std::_Exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A file that the probe did not write is read as an empty string, so a probe that failed to
  // start shows up as a wrong locale in the caller. The files are read after waitpid, when the
  // child has finished writing them.
  auto read = [&dir](const char* name) {
    std::ifstream in(dir + "/" + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string locale = read("locale");
  text = read("text");
  mail = read("mail");
  // Runs after the three files are in memory, since it deletes the directory they were read from.
  std::system(("rm -rf '" + dir + "'").c_str());
  return locale;
}

TEST(RussianChineseEnvironmentTest, OnlyTheExactNamesSelectTheTables) {
  struct Case {
    const char* lcAll;
    const char* locale;
    const char* code;  // "" for English
  };
  // The first three names match exactly and select their tables. The others differ in the spelling
  // of the encoding or leave it out, and they fall back to English even though setLocale takes the
  // short form.
  const Case cases[] = {
      {"ru_RU.UTF-8", "ru_RU.UTF-8", "ru"},   {"zh_CN.UTF-8", "zh_CN.UTF-8", "zh_CN"},
      {"zh_TW.UTF-8", "zh_TW.UTF-8", "zh_TW"}, {"ru_RU.utf8", "en_US", ""},
      {"ru_RU.UTF8", "en_US", ""},             {"ru_RU", "en_US", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lcAll);
    std::string text, mail;
    EXPECT_EQ(c.locale, probeLocale(c.lcAll, text, mail));
    std::string expected;
    // For an empty code the null pointer asks for the English text, the one expected after a
    // fallback.
    ASSERT_TRUE(translation_checker::catalogueText(
        *c.code ? &translation_checker::language(c.code) : nullptr, "user_canceled", expected));
    EXPECT_EQ(expected, text);
    // A fallback must also be announced, and the warning has to repeat the name as the user gave
    // it, such as ru_RU.utf8, so that the rejected spelling can be seen.
    if (!*c.code) {
      EXPECT_NE(std::string::npos,
                mail.find(std::string("Warning: Locale ") + c.lcAll + " is not supported, used en_US.\n"))
          << mail;
    }
  }
}

}  // namespace
