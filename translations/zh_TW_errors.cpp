// Traditional Chinese texts, errors part, in the order of the English errors texts.
#include "translations/tables.h"

namespace {

// Pairs message keys with Traditional Chinese error texts and publishes them as one constant table
// through the definition at the end. The %s markers carry no position numbers, so values land in
// text order: err_bool_val takes the value first and the parameter second, and a rewording that
// swapped the two would print each in the other's place. Adjacent literals join with nothing
// between them, so err_csv_no_quote is one string whose three lines are split only by its two \n.
// A comma lost after a key would likewise fuse key and text.
constexpr MessageEntry entries[] = {
    {"err_csv_no_quote", "逗號分隔清單格式錯誤。\n"
     "指定包含空格的值時，\n"
     "請將每個值放在雙引號中。"},
    {"err_bad_component", "您未在組件描述中指定組件名稱。"},
    {"err_no_debpartver", "DebVersion 中出現內部錯誤，第 &lt;line number&gt; 行"},
    {"err_empty_version", "未指定版本。錯誤位於 Version，第 91 行。"},
    {"err_exec_pipefail", "無法為進程間的內部通信建立管道。"},
    {"err_exec_forkfail", "執行外部指令失敗：分流操作 fork 失敗。"},
    {"err_exec_systemfail", "執行外部指令失敗：system() 操作失敗。"},
    {"err_exec_pipenoblock", "讀取執行進程的輸出失敗：無法將管道設定為非分塊模式。"},
    {"err_exec_pipenoread", "無法讀取執行進程的輸出："},
    {"err_exec_signal", "由於從系統收到未處理的信號，執行進程已被終止。"},
    {"err_exec_cmd_not_found", "執行外部指令失敗 %s: 找不到指令"},
    {"err_empty_output", "未從 %s 實用程式收到資料。"},
    {"err_lock_get", "因系統錯誤導致檔案 &lt;file name&gt; 鎖定失敗。"},
    {"err_lock_locked", "Holvantis產品安裝程式已在執行。"},
    {"err_lock_file", "因系統錯誤導致鎖定檔案 %s 失敗：%s"},
    {"err_lock_shutdown", "無法解除檔案 %s 的鎖定"},
    {"err_bad_semnum", "嘗試鎖定檔案時出錯。錯誤位於 Lock，第 .. 行"},
    {"err_lock_failed", "無法鎖定檔案 %s：%s"},
    {"err_unlock_failed", "無法解除檔案 %s 的鎖定：%s"},
    {"err_lock_test", "無法檢查檔案 %s 是否已鎖定：%s"},
    {"err_non_digit", "數字格式無效。"},
    {"err_bad_pkgtag", "Holvantis產品安裝程式的設定檔中有錯誤。"},
    {"err_basepkg_noread", "內部錯誤：Package 類不支援 readInfo() 方法"},
    {"err_cache_pkgvers", "程式包描述中缺少版本號。"},
    {"err_cache_semicolon", "程式包描述中的條目格式錯誤：第二個字元不是冒號。"},
    {"err_cache_shortline", "程式包描述格式錯誤：\n"
     "其中一行太短，不能作為描述。"},
    {"err_cache_multitag", "程式包描述中有重複條目。"},
    {"err_cache_descend", "程式包描述格式錯誤。"},
    {"err_cache_unexpend", "檔案不完整"},
    {"err_self_upgrade_no_md5sum", "無法下載新版Holvantis安裝程式二進制檔案的 MD5 核對碼。"},
    {"err_selfupg_avail_ver_too_low", "已下載的版本 %s 不適合安裝您所選的產品。"},
    {"err_self_upgrade_no_version", "下載的安裝程式未提供版本"},
    {"err_unable_to_satisfy_version", "在伺服器上未找到所需版本 '%s'。\n"
     "這可能是由於下載站點的設定錯誤造成的。"},
    {"err_self_upgrade_failed", "無法獲取最新版Holvantis產品安裝程式: "},
    {"err_deps_nochance", "由於程式包依賴項問題，無法安裝所選組件。"},
    {"err_bad_deps", "由於程式包依賴項問題，無法安裝所選組件。"},
    {"err_deps_too_deep", "無法安裝所選組件：程式包依賴項過於複雜，無法解析（試探解析的嵌套深度超過 %s 層）。"},
    {"err_deps_too_complex", "無法安裝所選組件：程式包依賴項過於複雜，無法解析（程式包檢查超過 %s 次）。"},
    {"err_deps_badpkg", "在從系統中刪除程式包 %s 之前，無法繼續安裝。"},
    {"err_deps_resolve_build", "無法安裝程式包“%s”。"},
    {"err_deps_install_build", "無法解析“%s”的依賴項，\n"
     " 該依賴項為程式包“%s”所需。"},
    {"err_get_port_version", "無法從目錄 %s 檢索連接埠版本。\n"
     "未找到該目錄。"},
    {"err_port_makefile", "在連接埠 %s 中未找到 Makefile"},
    {"err_pkg_readinfo", "無法讀取連接埠 %s 的描述：資料輸出意外結束。"},
    {"err_open_port_makefile", "無法開啟 %s"},
    {"err_port_mk_options", "無法為連接埠 %s 寫入選項檔案："},
    {"err_port_mk_options_file", "無法建立選項檔案 %s"},
    {"err_port_bad_option", "意外的選項值：%s"},
    {"err_options_write", "寫入選項檔案 %s 時出錯"},
    {"err_bad_regexp", "無法編譯正則運算式“%s”：%s"},
    {"err_bad_match_arg", "安裝程式內部錯誤：指定了 NULL 參數而不是文本字串（Regexp:match()，第 31 行）。"},
    {"err_regexp_nomem", "使用正則運算式搜索期間，系統記憶體不足。"},
    {"err_bad_subexpr", "調用 getNumSubexpr 函數失敗：此函數僅接受包含子運算式的正則運算式。"},
    {"err_bad_subexpr2", "調用 matchSub 函數失敗：此函數僅接受包含子運算式的正則運算式。"},
    {"err_regexp_nomem2", "使用正則運算式執行搜索時，系統記憶體不足。"},
    {"err_bad_submatch", "調用 getMatch 函數失敗：此函數僅接受支援子匹配的正則運算式。"},
    {"err_badmatch", "調用 getMatch 函數失敗：此函數不支援子運算式。子運算式要求使用 matchSub 函數。"},
    {"err_rpm_read_config", "初始化 RPM 庫失敗。"},
    {"err_deb_info_brief", "無法檢索系統中已安裝程式包的資訊：\n"
     "讀取 dpkg-query 實用程式的輸出失敗。"},
    {"err_deb_info_apt_cache", "從 apt 庫檢索程式包 %s 的資訊失敗。"},
    {"err_pkg_info_brief", "無法檢索系統中已安裝程式包的資訊：\n"
     "執行 pkg_info 實用程式失敗。"},
    {"err_rpm_info_brief", "無法檢索系統中已安裝程式包的資訊：\n"
     "讀取 rpm 實用程式的輸出失敗。"},
    {"err_rpm_info_full", "無法檢索系統中已安裝程式包的詳細資訊："},
    {"err_rpm_info_full_read", "無法檢索系統中已安裝程式包的詳細資訊：\n"
     "開啟 rpm 實用程式的輸出失敗。"},
    {"err_rpm_info_full_read_done", "無法檢索系統中已安裝程式包的詳細資訊：\n"
     "讀取 rpm 實用程式的輸出失敗。"},
    {"err_spsepval", "行“%s”中存在語法錯誤：\n"
     "您應使用空格分隔各個值。"},
    {"err_unkn_comp_status", "組件狀態未知。"},
    {"err_pupgr_no_port", "查找 portupgrade 實用程式的連接埠失敗。"},
    {"err_no_portbal", "找不到檔案 %s。"},
    {"err_empty_portbal", "檔案 %s 為空。"},
    {"err_bad_ports_url", "您指定的連接埠存檔 URL 不正確或不完整。\n"
     "格式應如下所示：\"ftp://ftp.example.com/pub/FreeBSD/ports/ports.tar.gz\""},
    {"err_tmp_portsdir", "建立臨時目錄失敗。"},
    {"err_unpack_ports", "解壓連接埠存檔檔案 %s 失敗："},
    {"err_unpack_noports", "連接埠存檔檔案 %s 不包含“ports”目錄。"},
    {"err_ports_makefile", "在解壓的連接埠存檔中找不到檔案 %s/Makefile。"},
    {"err_cvsup_create", "建立 cvsup 設定檔 %s 失敗，所用模板為 %s："},
    {"err_backup_mkconf", "無法建立檔案 /etc/make.conf 的備份。"},
    {"err_mkconf_tune", "無法修改檔案 /etc/make.conf。"},
    {"err_mkconf_tmpl_inst", "無法將模板 make.conf 安裝到 %s"},
    {"err_sysrelease", "偵測系統發行版本號失敗。"},
    {"err_sysrelease2", "偵測系統發行版本號失敗。"},
    {"err_sysarch", "偵測系統架構類型失敗。"},
    {"err_pktools_tmpl", "建立 pkgtools 設定檔失敗：\n"
     "無法開啟模板 %s。"},
    {"err_pkgtools_wrt", "建立 pkgtools 設定檔失敗：\n"
     "無法寫入檔案 %s。"},
    {"err_pkg_tools_mlt", "建立 pkgtools 設定檔失敗：\n"
     "模板 %s 包含多個取代項。"},
    {"err_pktools_nosubst", "建立 pkgtools 設定檔失敗：\n"
     "模板 %s 不包含取代項。"},
    {"err_pim_install", "無法將檔案 tarvo.install.mk 拷貝到目標目錄 %s。"},
    {"err_cvsuping", "無法使用 cvsup 實用程式更新系統連接埠："},
    {"err_make_idx", "生成連接埠索引檔案失敗。"},
    {"err_portopt_get", "檢索連接埠 %s 的預設連接埠選項值失敗"},
    {"err_port_idx", "將產品連接埠描述追加到連接埠索引失敗："},
    {"err_inf3_parse", "檔案 %s 中存在語法錯誤：\n"
     "%s"},
    {"err_inf3_root", "未在檔案 %s 中找到 XML 根元素"},
    {"err_inf3_nonprod", "檔案 %s 中存在語法錯誤：\n"
     "根元素的名稱不正確。"},
    {"err_inf3_noid", "未在檔案 %s 中找到根元素的“id”內容"},
    {"err_prod_keypkg", "未在檔案 %s 中找到產品的關鍵程式包清單"},
    {"err_inf3_norel", "檔案 %s 中沒有產品發行版本清單"},
    {"err_inf3_relid", "未在檔案 %s（位於 %s）中找到“id”發行版本內容"},
    {"err_inf3_relname", "未在檔案 %s（位於 %s）中找到“name”發行版本內容"},
    {"err_inf3_relver", "未在檔案 %s（位於 %s）中找到“version”發行版本內容"},
    {"err_inf3_upgalw", "未在檔案 %s（位於 %s）中找到“upgrade_allowed_from”發行版本內容"},
    {"err_inf3_vndr", "未在檔案 %s（位於 %s）中找到“os_vendor”內部版本內容"},
    {"err_inf3_osname", "未在檔案 %s（位於 %s）中找到“os_name”內部版本內容"},
    {"err_inf3_osver", "未在檔案 %s（位於 %s）中找到“os_version”內部版本內容"},
    {"err_inf3_osarch", "未在檔案 %s（位於 %s）中找到“os_arch”內部版本內容"},
    {"err_inf3_bcfg", "未在檔案 %s（位於 %s）中找到“config”內部版本內容"},
    {"err_missing_attr", "未找到內容 %s。"},
    {"err_inf_fname", "“config”內部版本內容為空。"},
    {"err_config_parse", "檔案 %s 中存在語法錯誤：\n"
     "%s"},
    {"err_binf3_build", "檔案 %s 中根元素的名稱不正確"},
    {"err_ports_file", "未在檔案 %s 中找到連接埠存檔清單"},
    {"err_binf3_comps", "未在檔案 %s 中找到產品元件清單"},
    {"err_binf3_compkey", "組件 %s 的關鍵程式包清單為空。"},
    {"err_binf3_nocomps2", "產品組件清單為空。"},
    {"err_comp_instalr", "組件 %s 已安裝。"},
    {"err_comp_notavail", "組件 %s 不可用。"},
    {"err_comp_required", "無法排除組件 %s：\n"
     "它是必需組件。"},
    {"err_no_inst_types", "您不能為已安裝的產品選擇安裝類型。"},
    {"err_no_such_inst_type", "產品 %s 沒有安裝類型 '%s'。其安裝類型為:"},
    {"err_no_component_named", "產品 %s 中沒有名為 %s 的元件。"},
    {"err_no_component_named_or", " 或 "},
    {"err_misheaders", "Holvantis產品安裝程式的設定檔 %s 和 %s 包含的程式包清單不匹配。"},
    {"err_incompatible_products", "產品 '%s' 與 '%s' 無法在同一伺服器上安裝。"},
    {"err_build_incomp", "您嘗試安裝的內部版本不適合您的作業系統。"},
    {"err_curl_init", "初始化“curl”庫失敗。"},
    {"err_srcs_empty", "無法檢索程式包，因為您未指定從何處下載程式包。"},
    {"err_curl_setup", "為下載程式包設定“curl”庫失敗。"},
    {"err_pkg_dwnld", "下載程式包 %s 失敗：\n"
     "%s"},
    {"err_srclist_backup", "備份檔案 %s 失敗："},
    {"err_aptget_update_exec", "更新 apt 快取失敗。"},
    {"err_apt_source_line", "Holvantis產品安裝程式的設定檔中包含對 APT 程式包庫的錯誤引用：%s"},
    {"err_apt_login",
     "無法將 URL %s 的登入資訊傳遞給 APT：\n"
     "APT 的登入檔案不接受空的使用者名稱，也不接受使用者名稱或密碼中的\n"
     "空格或控制字元（即使採用百分比編碼）。"},
    {"err_zypper_login",
     "無法將 URL %s 的登入資訊傳遞給 zypper：\n"
     "zypper 的憑證檔案不接受空的使用者名稱和控制字元，也不接受使用者名稱或密碼開頭或結尾的\n"
     "空格（即使採用百分比編碼）。"},
    {"err_misfile", "未找到檔案 %s。"},
    {"err_mk5check", "%s 檔案的 MD5 核對碼與設定檔中指定的值不匹配。"},
    {"err_sha256check",
     "%s 檔案的 SHA-256 核對碼與設定檔中指定的值不匹配。"},
    {"err_no_apt", "系統中未找到“apt”實用程式。"},
    {"err_debinstall", "嘗試安裝程式包時出錯。"},
    {"err_deb_inst_exec", "執行程式包安裝指令失敗。"},
    {"err_deb_options", "無法將預設安裝選項傳遞給程式包。"},
    {"err_debconf_exec", "無法執行 debconf 以將預設安裝選項傳遞給程式包。"},
    {"err_rmhold", "無法刪除程式包 %s，因為您已告知系統不要這樣做。"},
    {"err_downgrade", "您的系統中已安裝較新版本的 %s 程式包。\n"
     "安裝不會繼續。\n"
     " \n"
     "若要安裝產品，您需要將供應商的程式包庫新增為其他來源。\n"
     "在 /root/ 目錄中建立檔案 .ziradizirc（如果該檔案已存在，\n"
     "則開啟它），並在其中新增以下行：\n"
     " \n"
     "ADDITIONAL_SOURCE=\"<type>, <priority>, <url>, <username>, <password>\"\n"
     " \n"
     "其中 <type> 必須為 \"repomd\"，<priority> 是從 1 到 999 的數字\n"
     "(999 為最高優先級)，<url> 是供應商程式包庫的位址，\n"
     "<username> 和 <password> 是訪問該庫的使用者名和密碼\n"
     "(兩者均為可選項)。\n"
     " \n"
     "保存檔案，退出編輯器，然後再次執行安裝程式。"},
    {"err_hold_replace", "無法取代程式包 %s，因為您已告知系統不要這樣做。"},
    {"err_kernel_depsproblem", "無法安裝內核程式包。"},
    {"err_inst_rpms_cmd", "安裝程式包期間出錯。"},
    {"err_inst_rpms_cmd_exec", "執行程式包安裝指令失敗。"},
    {"err_inst_msh", "由於依賴項循環，無法安裝基於 shell 的程式包。"},
    {"err_inst_shpkg", "安裝%s套裝程式期間出錯。"},
    {"err_exec_shpkg", "執行程式包安裝指令失敗。"},
    {"err_unkn_pkgtype", "Installer 中出現內部錯誤，第 251 行：未知的程式包類型。"},
    {"err_rpmtrans_pipe", "無法執行 RPM 事務。\n"
     "建立管道失敗：%s"},
    {"err_rpmtrans_fork", "無法執行 RPM 事務。\n"
     "執行分流操作 fork 失敗：%s"},
    {"err_rpmtrans_noblock", "無法執行 RPM 事務。\n"
     "將管道切換到非分塊模式失敗：\n"
     "%s"},
    {"err_rpmtrans_read", "執行 RPM 事務期間出錯：\n"
     "從管道讀取失敗。"},
    {"err_rpmtrans_sig", "執行 RPM 事務期間出錯：\n"
     "從系統收到未處理的信號。"},
    {"err_rpmtrans_failed", "安裝程式包期間出錯。"},
    {"err_prep_group", "由於存在程式包依賴項問題，無法安裝所請求的程式包。"},
    {"err_port_inst", "從連接埠 %s 安裝程式包期間出錯。"},
    {"err_port_inst_exec", "執行從連接埠 %s 安裝程式包的指令失敗。"},
    {"err_malfrm_src", "您指定的其他來源不正確。"},
    {"err_undef_wmode", "main 中出現內部錯誤，第 348 行：未知的操作模式。"},
    {"err_rel_notfound", "伺服器上不存在您指定的發行版本。\n"
     "若要了解有哪些可用的發行版本，請使用 --show-releases 選項執行Holvantis產品安裝程式實用程式。"},
    {"err_rel_notsupp", "您選擇的發行版本不適用於您的作業系統。"},
    {"err_rel_nocurrent", "伺服器上未安裝 ID 為 %s 的產品"},
    {"err_no_command", "您未指定指令選項。\n"
     "若要獲取指令選項清單，請使用 --help 選項執行Holvantis產品安裝程式實用程式。"},
    {"err_kern_inst", "選擇安裝的程式包中包括新的作業系統內核。\n"
     "若要允許安裝內核，請使用 --allow-kernel-install 選項執行Holvantis產品安裝程式實用程式。"},
    {"err_no_space", "沒有足夠的可用磁碟空間將程式包安裝到 %s 目錄中。"},
    {"err_no_space2", "無法下載檔案，可能是由於可用磁碟空間不足。\n"},
    {"err_mirr_src", "只能從網路更新來源進行鏡像。\n"
     "無法鏡像本機更新來源。"},
    {"err_build_notfound", "您指定的產品內部版本不可用。\n"
     "請使用 --mirror-os 選項指定其他內部版本。"},
    {"err_mirror_distfiles", "下載 distfiles 索引失敗。"},
    {"err_rcfile_open", "無法開啟Holvantis產品安裝程式的設定檔 %s。"},
    {"err_mirror_order", "您指定的選項順序錯誤。\n"
     "--select-release-id 選項必須位於 --mirror-os 選項之前。"},
    {"err_unkn_option", "您指定了未知選項。\n"
     "若要獲取選項清單，請使用 --help 選項執行Holvantis產品安裝程式實用程式。"},
    {"err_unkn_arg", "命令行解析錯誤：選項之後不能再有參數。\n"
     "在最後一個選項之後找到以下參數:\n"},
    {"err_option_empty", "選項 %s 需要一個值，但給出的值為空。"},
    {"err_cmd_override", "您已指定組合錯誤的選項。\n"
     "不可以同時使用選項%s和%s。\n"
     "請參照安裝程式說明頁面獲取詳細資訊(執行Holvantis產品安裝程式和--help選項)。"},
    {"err_comp_sel", "您所指定的選項不可以同時使用：--install-everything 和 --install-component。\n"
     "請決定是要安裝所有組件還是僅安裝所選組件，然後使用相應的選項。"},
    {"err_bool_val", "您指定了錯誤的值“%s”作為參數“%s”的值。\n"
     "此參數只能使用“yes”或“no”值。"},
    {"err_rc_syntax", "Holvantis產品安裝程式的設定檔中存在語法錯誤:"},
    {"err_rc_param", "參數名必須以字母開始。"},
    {"err_rc_line", "'%s'\n"
     "所有行的格式應為“parameter_name=parameter_value”。"},
    {"err_rc_eqsign", "'%s'.\n"
     "一個等號 (=) 丟失。\n"
     "所有行的格式應為“parameter_name=parameter_value”。"},
    {"err_rc_value", "'%s' - 缺少參數值。\n"
     "所有行的格式應為“parameter_name=parameter_value”。"},
    {"err_rc_name_letter", "'%s' - 參數名必須以字母開始。"},
    {"err_rc_unknown_param", "rc 設定檔中有未知參數：'%s'"},
    {"err_bad_src_nargs", "您指定的其他來源不正確：\n"
     "請指定三或五個參數。"},
    {"err_src_args", "其他來源的定義不正確：'%s'"},
    {"err_url_userinfo_blank",
     "URL %s 的使用者名稱或密碼中\n"
     "含有空格或控制字元，因此無法取得。\n"
     "請將這些字元寫成百分比編碼形式。"},
    {"err_url_scheme",
     "URL %s 的協定是 '%s'，因此無法取得：\n"
     "只能下載 http、https 和 ftp 的 URL。\n"
     "請指定這樣的 URL 或本機路徑。"},
    {"err_src_priority", "您使用 --add-source 選項指定了錯誤的其他來源：\n"
     "您需要在從 1 到 999 的範圍內指定優先順序。"},
    {"err_src_xmlblist", "您不能同時使用選項 --enable-xml-output 和 --show-os-list。"},
    {"err_md5_pre", "計算檔案 %s 的 MD5 核對碼失敗。"},
    {"err_rpmdb_open", "開啟 RPM 資料庫失敗。"},
    {"err_pkgopen", "因開啟程式包檔案失敗，導致無法安裝程式包 %s。"},
    {"err_pkgread_rpmts", "因讀取程式包頭失敗，導致無法安裝程式包 %s。"},
    {"err_pkg_instadd", "因將程式包新增到 RPM 事務失敗，導致無法安裝程式包 %s。"},
    {"err_rpmtrans_check", "安裝程式包失敗：\n"
     "Holvantis產品安裝程式無法解析程式包依賴項。"},
    {"err_rpmtrans_err", "安裝程式包期間出錯。"},
    {"err_pkgread", "讀取 %s 程式包檔案失敗。"},
    {"err_ungzip_repodata_primary", "無法解壓檔案 %s："},
    {"err_repodata_badnumber", "檔案 %s 中的數字格式無效，%s。"},
    {"err_ungzip_repodata_filelist", "無法解壓檔案 %s："},
    {"err_repodata_sync", "repodata 設定檔 %s 和 %s 包含的程式包清單不匹配。"},
    {"err_repodata_sync2", "repodata 設定檔 %s 和 %s 包含的程式包清單不匹配。"},
    {"err_repodata_depname", "錯誤位於 repodata 庫的“%s”中。\n"
     "缺少依賴項名稱。"},
    {"err_repodata_badcond", "錯誤位於 repodata 庫的“%s”中：依賴項描述中的未知條件“%s”。"},
    {"err_repodata_checksum", "%s 核對碼（檔案 %s）與 repodata 庫“%s”提供的核對碼不匹配。"},
    {"err_repodata_cksumtype", "repodata 庫“%s”為檔案 %s 提供了不受支援的核對碼類型“%s”。"},
    {"err_repodata_nodata", "repodata 庫“%s”的檔案 repodata/repomd.xml 未指定 %s 檔案。"},
    {"err_syscache_open", "開啟檔案 %s 失敗。"},
    {"err_syscache_read", "從檔案 %s 讀取程式包描述失敗。"},
    {"err_no_cm", "SourceSysStd 中出現內部錯誤，第 36 行：缺少 ComponentManager 對象。"},
    {"err_bad_prodverfile", "產品描述檔案 %s 中有錯誤。"},
    {"err_user_lost", "您剛已按下Ctrl + D結束工作階段。"},
    {"err_bad_keypackages", "檔案 %s 中指定的關鍵程式包清單不正確。"},
    {"err_holdpkgs_list", "在安裝程式設定檔中指定的HOLD_PACKAGES參數值錯誤。"},
    {"err_pupgr_port_old", "在您的系統中找到的連接埠集已過時。\n"
     "它提供的 portupgrade 實用程式版本為 %s；但安裝產品需要 %s 或更高版本。"},
    {"err_sysports_install", "安裝系統連接埠集失敗："},
    {"err_prodports_install", "安裝產品連接埠失敗："},
    {"err_show_pkglist", "無法顯示程式包清單。"},
    {"err_mkdir", "建立目錄 %s 失敗：%s"},
    {"err_empty_comp", "%s 組件中沒有程式包。"},
    {"err_rmfile2", "無法刪除檔案 %s：%s"},
    {"err_copy1", "無法拷貝檔案 %s，因為沒有此檔案。"},
    {"err_copy2", "無法拷貝檔案 %s，因為存在目錄 %s，而不是檔案。"},
    {"err_copy3", "無法將檔案 %s 拷貝到 %s，因為使用此名稱的檔案已存在。"},
    {"err_opendir", "開啟目錄 %s 失敗：%s。"},
    {"err_fileread1", "開啟檔案 %s 失敗：%s。"},
    {"err_filewrite1", "開啟檔案 %s 進行寫入失敗：%s。"},
    {"err_fileread2", "讀取檔案 %s 失敗：%s。"},
    {"err_filewrite2", "寫入檔案 %s 失敗：%s。"},
    {"err_mu_link_refused",
     "無法變更檔案 %s：未追蹤符號連結 %s，因為它屬於一個並不擁有其所指物件的使用者。"},
    {"err_mu_second_name",
     "無法變更檔案 %s：%s 有多個名稱（硬連結），且不屬於包含它的目錄的擁有者，因此不信任其擁有者、權限和連結目標。"},
    {"err_deb_initobj", "內部錯誤：系統設定程式類型不兼容。"},
    {"err_pkginst_up2date", "up2date 實用程式安裝所需程式包失敗。"},
    {"err_pkginst_up2date_exec", "執行 up2date 實用程式失敗。"},
    {"err_up2date_configure_failed", "設定 up2date 實用程式失敗。"},
    {"err_yum_not_found", "您的系統中未安裝 Yum 實用程式。"},
    {"err_yum_version_unsupported", "偵測到不受支援的Yum版本(至少需3.2.22)。\n"
     "不會繼續安裝。\n"
     "請在系統中安裝最新更新，並重試。"},
    {"err_pkginst_yum", "Yum 實用程式安裝所需程式包失敗。"},
    {"err_pkginst_yum_exec", "執行 Yum 實用程式失敗。"},
    {"err_zypper_not_found", "您的系統中未安裝 Zypper 實用程式。"},
    {"err_zypper_version_unsupported", "偵測到不受支援的Zypper版本(至少需0.11.6)。\n"
     "不會繼續安裝"},
    {"err_addrepo_zypper", "無法將庫新增到 zypper"},
    {"err_pkginst_zypper", "Zypper 實用程式安裝所需程式包失敗。"},
    {"err_pkginst_zypper_exec", "執行 Zypper 實用程式失敗。"},
    {"err_installation_stopped", "安裝不會繼續"},
    {"err_noquote_closed", "帶引號的值未閉合：缺少右引號。"},
    {"err_open_missingdir", "未找到目錄 %s。"},
    {"err_prodpkg_read", "讀取產品程式包清單失敗。"},
    {"err_sysconf_init", "內部錯誤：調用函數的順序不正確。"},
    {"err_zbag_emptydta", "來自 ZBAgent 的回應不正確。"},
    {"err_zbag_error", "ZBAgent 處理請求失敗。"},
    {"err_zbag_emptysys", "來自 ZBAgent 的回應不正確。"},
    {"err_zbag_sendrq", "向 ZBAgent 提交請求失敗：%s。"},
    {"err_zbag_recvans", "從 ZBAgent 接收回應失敗：%s。"},
    {"err_zbag_parseans", "來自 ZBAgent 的回應不正確。"},
    {"err_zbag_badans", "來自 ZBAgent 的回應不正確。"},
    {"err_zbag_unknans", "來自 ZBAgent 的回應不正確。"},
    {"err_ports_no_template", "找不到設定檔模板 %s。"},
    {"err_download_mkdir", "無法建立目錄 %s。"},
    {"err_download_dir_unsafe", "下載檔案的目錄 %s 被拒絕：%s（擁有者：%s）%s。能修改它的人也能修改下載的檔案。"},
    {"err_download_dir_other_owner", "既不屬於root，也不屬於執行安裝程式的使用者"},
    {"err_download_dir_group_writable", "可被群組 %s 寫入"},
    {"err_download_dir_others_writable", "可被所有使用者寫入"},
    {"err_chk_exclusive", "無法檢查Holvantis產品安裝程式的另一副本是否正在執行。"},
    {"err_not_root", "必須以root身份執行Holvantis產品安裝程式才能安裝或升級產品。\n"
     "請以root身份重新執行此安裝程式。"},
    {"err_std_fn_not_match_re", "程式包檔案名 %s 不正確。"},
    {"err_no_pkg_local_src", "不支援從本機來源安裝 FreeBSD 程式包。"},
    {"err_timezone_not_configured", "系統中沒有/etc/localtime檔案。\n"
     "使用root身份執行tzsetup設定時區"},
    {"err_file_create", "無法建立檔案 %s"},
    {"err_param_file_exists", "參數檔案 %s 已存在 (%s)，且不是本次執行建立的: 保持原樣，不匯出任何內容 (如果是中斷的執行留下的，請將其刪除)"},
    {"err_param_file_exists_reason", "已存在 (%s)，且不是本次執行建立的: 保持原樣，不匯出任何內容 (如果是中斷的執行留下的，請將其刪除)"},
    {"err_export_symlink", "符號連結"},
    {"err_export_regular", "檔案"},
    {"err_export_other", "不是一般檔案"},
    {"err_param_file_create", "無法建立參數檔案 %s: %s"},
    {"err_ssl_strong_recomended", "警告：建議您透過安全連接來連接 Web 安裝嚮導，以防止第三方\n"
     "截獲管理員密碼。為此，請執行指令\n"
     "installer_file_name --web-interface --ssl-cert /root/my_server_cert.pem，\n"
     "其中 /root/my_server_cert.pem 是用於與面板進行安全連接的\n"
     "SSL 憑證檔案的路徑。此憑證必須是由憑證頒發機構頒發的有效 SSL 憑證，\n"
     "或自簽名的 SSL 憑證。\n"
     "如果您瞭解安全風險，並且不想使用安全連接，\n"
     "請執行指令 installer_file_name --web-interface --without-ssl。\n"},
    {"err_not_float_number", "您指定的值不是數字。只能使用數字和小數點。"},
    {"err_not_email", "請指定電子郵件位址，格式 name@domain，如: admin@example.com"},
    {"err_not_domain", "請指定帶子域的域名，如: mail.example.com"},
    {"err_not_hostname", "請指定域名或IP位址，如: example.com"},
    {"err_not_url", "請指定URL，格式protocol://path"},
    {"err_passwds_missmatch", "指定的密碼不匹配"},
    {"param_path_not_valid", "指定的路徑無效。"},
    {"param_path_not_full", "指定的路徑不完整。請指定完整路徑。"},
    {"param_path_not_directory", "指定的路徑不是目錄。"},
    {"param_path_contains_invalid_characters", "指定的路徑包含不受支援的字元。僅支援拉丁字母字元。"},
    {"param_path_not_exists", "指定的路徑不存在。"},
    {"param_password_too_short", "指定的密碼太短。密碼最少應有%s個字元。"},
    {"param_password_too_long", "指定的密碼太長。密碼最多應有%s個字元。"},
    {"param_password_contains_invalid_characters", "指定的密碼包含不受支援的符號。"},
    {"param_password_validation_failed", "由於未知原因，無法驗證指定的密碼。"},
    {"param_number_out_of_range",
     "該值必須是介於 %s 和 %s 之間的數字。"},
    {"param_number_too_small",
     "該值必須是不小於 %s 的數字。"},
    {"param_number_too_large",
     "該值必須是不大於 %s 的數字。"},
    {"err_prep_actions_failed", "執行安裝 PREP 操作期間出錯(檢視日誌瞭解詳情)。安裝已回滾。"},
    {"err_post_actions_failed", "執行安裝 POST 操作期間出錯(檢視日誌瞭解詳情)。"},
    {"err_start_remote_monitor_server", "無法啟動報告安裝狀態的伺服器。"},
    {"err_webui_not_started", "Web介面未能啟動。"},
    {"err_webui_start_late", "未在 %s 秒內收到其Web伺服器已開始監聽的報告。"},
    {"err_webui_start_ended", "Web介面在其Web伺服器開始監聽之前已結束(檢視日誌瞭解詳情)。"},
    {"err_webui_launcher_gone", "啟動Web介面的 --service-mode 執行在其Web伺服器開始監聽之前已停止等待；Web介面將結束。"},
    {"err_webui_secret_not_written", "無法完整輸出金鑰；為其啟動的Web介面已停止。"},
    {"err_set_option_refused",
     "透過 --set-option 為設定 %s（產品 %s）指定的值已被拒絕：%s"},
};

}  // namespace

// Gives the array above its one name meant for other units. The array sits in an unnamed
// namespace, so the general part can use the same array name without a clash at link time. A const
// object at namespace scope is itself local to its unit unless an earlier declaration makes it
// extern, so such a declaration must come before this point for other units to link to the table.
// The array and its literals have static storage duration, so nobody frees them. The definition
// must stay below the array, because the macro argument names it.
const MessageTable zh_TW_errors_texts = ZIRADIZI_MESSAGE_TABLE(entries);
