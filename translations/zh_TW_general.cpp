// Traditional Chinese texts, general part, in the order of the English general texts.
#include "translations/tables.h"

namespace {

// Holds the Traditional Chinese interface texts, from command-line help and progress lines to
// wizard pages and warnings, and exports them as one constant table at the end. Many entries are
// pieces of a screen, not whole sentences, so their edges matter: packages_page_body1 and
// packages_page_body2 read as one sentence around a number, and options_page_body1 starts with a
// space because a number goes before it. Letters in wizard prompts are input choices, not words to
// translate, and the bracketed one must be among those offered: the component group page offers L
// and ends in [L], the main component page offers N and ends in [N].
constexpr MessageEntry entries[] = {
    {"Ziradizi", "Holvantis產品安裝程式"},
    {"usage10", "使用: zedeviduv_ozozirovi [OPTIONS]\n"
     "\n"
     "產品和作業系統更新來源:\n"
     "--source <.inf3檔的URL或絕對路徑>\n"
     "從指定的鏡像或 .inf3 檔案獲取產品和作業系統更新，\n"
     "而不是從 Holvantis 更新伺服器獲取\n"
     "如:\n"
     "--source http://mirror.example.com/holvantis/\n"
     "--source /mnt/cdrom/products.inf3\n"
     "\n"
     "--disable-tarvo-sys-updates\n"
     "不使用隨產品內部版本提供的作業系統更新\n"
     "\n"
     "--add-source <type,priority,url[,username,environment variable with password]>\n"
     "新增程式包來源。支援的類型: repodata, directory.\n"
     "優先級是從 1 (最低) 到 999 (最高) 的數字。\n"
     "密碼從指定的環境變量中讀取。此選項可以重複使用。\n"
     "如:\n"
     "--add-source repodata,500,http://repo.example.com/updates/\n"
     "\n"
     "代理伺服器選項:\n"
     "--proxy-host <host> 代理伺服器的主機名或IP位址\n"
     "\n"
     "--proxy-port <port> 代理伺服器連接埠\n"
     "\n"
     "--proxy-user <user> 代理伺服器的使用者名\n"
     "\n"
     "--proxy-password <password>\n"
     "代理伺服器的密碼\n"
     "如:\n"
     "--proxy-host proxy.example.com --proxy-port 3128\n"
     "\n"
     "選擇產品版本:\n"
     "--select-product-id <product id>\n"
     "選擇產品，其後的版本和組件選項適用於該產品\n"
     "\n"
     "--select-release-id <release id>\n"
     "選擇具有指定 id 的產品版本\n"
     "\n"
     "--select-release-latest\n"
     "Select the latest product version available for\n"
     "your operating system\n"
     "\n"
     "--select-release-current\n"
     "選擇已安裝的產品版本\n"
     "\n"
     "--show-all-releases 顯示更新來源上的所有產品版本\n"
     "\n"
     "--show-releases 顯示適用於此係統的產品版本\n"
     "\n"
     "--show-os-list 顯示所選產品版本支援的作業系統\n"
     "\n"
     "--check-updates 檢查所選產品的已安裝版本是否有可用更新\n"
     "如:\n"
     "zedeviduv_ozozirovi --select-product-id lorvex --check-updates\n"
     "\n"
     "組件選擇選項:\n"
     "--show-components 顯示所選產品版本的組件及其狀態\n"
     "\n"
     "--install-everything 安裝所選產品版本的所有組件\n"
     "\n"
     "--install-component <component id>\n"
     "安裝指定的組件；若要安裝多個組件，\n"
     "請重複使用此選項\n"
     "\n"
     "--upgrade-installed-components\n"
     "升級所選產品版本的所有已安裝組件\n"
     "\n"
     "--set-option <arg> 設定所選產品的組件設定；\n"
     "<arg> 的格式為 name=value\n"
     "\n"
     "產品、版本和組件選項必須按以下順序指定:\n"
     "--select-product-id <PROD_ID> \\\n"
     "--select-release-(id|latest|current) \\\n"
     "--install-component or --install-everything 或 --upgrade-installed-components\n"
     "\n"
     "安裝程式選項:\n"
     "--target <dir> 下載檔案的目錄 (預設為主目錄中的 holvantis)\n"
     "\n"
     "--show-additional-source-types\n"
     "顯示此作業系統上可以使用的其他程式包來源類型\n"
     "\n"
     "--show-additional-sources\n"
     "顯示設定檔和命令行中指定的其他程式包來源\n"
     "\n"
     "--show-packages 顯示安裝所選組件時將安裝、升級或刪除的\n"
     "程式包，但不進行安裝\n"
     "\n"
     "--no-space-check 即使磁碟空間不足也安裝套裝程式。\n"
     "\n"
     "--disable-major-updates\n"
     "在批處理模式下不安裝產品的主要更新。\n"
     "\n"
     "--mirror-os <id> 將透過 --select-release-id 選擇的版本\n"
     "下載到目標目錄中，供作業系統 <id> 建立本機鏡像。\n"
     "此選項可以重複使用。鏡像功能已不推薦使用。\n"
     "\n"},
    {"usage20", "    --install-system-only        僅安裝產品所需的系統程式包\n"
     "                                 （您可能需要此選項來準備安裝產品的機器。）\n"},
    {"usage30", " --use-existing-ports FreeBSD-specific 選項。按原樣使用已安裝的\n"
     "連接埠集 (現在總是如此)\n"
     "\n"
     "僅在您清楚自己在做什麼時，才使用以下選項選擇和安裝程式包:\n"
     "--upgrade-system-packages\n"
     "允許安裝程式升級已安裝的作業系統程式包\n"
     "\n"
     "--allow-kernel-install\n"
     "允許安裝內核程式包\n"
     "注意: 如果沒有此選項，安裝程式將拒絕安裝內核程式包。\n"
     "\n"
     "--reinstall-patch 重新安裝所選產品的補丁\n"
     "\n"
     "--skip-patch 不安裝補丁；不能與 --reinstall-patch 一起使用\n"
     "\n"
     "--skip-cleanup 安裝後保留針對產品來源設定的包管理器\n"
     "\n"
     "與其他軟體交互的選項:\n"
     "--enable-xml-output 以 XML 文檔的形式輸出報告。\n"
     "退出代碼: 0 表示成功，1 表示失敗；使用此選項時，\n"
     "退出代碼為 0，由文檔的 status 屬性說明結果。\n"
     "但有兩種執行仍以 1 退出: 無法輸出其報告的 --service-mode，\n"
     "以及其 --service-mode 執行已不再等待的Web介面。\n"
     "\n"
     "--query-status 顯示安裝程式的另一實例是否正在運行\n"
     "\n"
     "--no-daemon 與 --enable-xml-output 一起使用時，在前臺安裝，\n"
     "而不是在後台進程中安裝\n"
     "\n"
     "FreeBSD 專用選項:\n"
     "--cvsup-host <hostname>\n"
     "用於更新連接埠集的 CVSup 伺服器。\n"
     "為保持兼容而保留；不使用此值。\n"
     "\n"
     "覆蓋作業系統偵測結果:\n"
     "--override-os-name <arg>\n"
     "使用 <arg> 作為作業系統名稱\n"
     "\n"
     "--override-os-vendor <arg>\n"
     "使用 <arg> 作為作業系統供應商，例如 CentOS\n"
     "\n"
     "--override-os-version <arg>\n"
     "使用 <arg> 作為作業系統版本\n"
     "\n"
     "--override-os-arch <arg>\n"
     "使用 <arg> 作為處理器架構，例如 x86_64\n"
     "\n"
     "--override-environment <arg>\n"
     "使用 <arg> 作為系統環境\n"
     "(可能的值是'dedicated', 'zb', 'vserver')\n"
     "\n"
     "交互式使用者介面選項:\n"
     "--console-interface 運行文本嚮導 (預設)\n"
     "\n"
     "--no-clear 在嚮導頁面之間不清除屏幕\n"
     "\n"
     "--web-interface 運行Web介面\n"
     "\n"
     "--ssl-cert <file.pem>\n"
     "Web介面的證書；如果未指定，將建立自簽名證書\n"
     "\n"
     "--without-ssl 運行不帶 SSL 的Web介面\n"
     "\n"
     "--with-ssl 運行帶 SSL 的Web介面 (預設)\n"
     "\n"
     "--disable-browser 不在Web介面上打開Web瀏覽器\n"
     "\n"
     "--service-mode[=<arg>]\n"
     "在後台啟動Web介面，並顯示用於登入的密鑰；\n"
     "<arg> 是要顯示的第一個頁面: 'update' 或 'components'\n"
     "\n"
     "--set-user-interaction-mode <arg>\n"
     "選擇介面: 'textUI' 表示文本嚮導，'webUI' 表示Web介面\n"
     "\n"
     "常規選項:\n"
     "--notify-email <email>\n"
     "安裝程式完成時，向此電子郵件位址傳送通知\n"
     "\n"
     "--truncate-log 寫入前清空日誌檔案\n"
     "\n"
     "--separate-logs 每次運行時寫入單獨的帶日期的日誌檔案\n"
     "\n"
     "--debug 將調試資訊寫入日誌檔案\n"
     "\n"
     "--disable-self-upgrade\n"
     "不用新版本替換安裝程式\n"
     "\n"
     "--version 顯示安裝程式的名稱和版本\n"
     "\n"
     "--print-version-of-this-binary\n"
     "僅顯示安裝程式的版本號\n"
     "\n"
     "--usage,\n"
     "--help 顯示此幫助頁面\n"
     "\n"},
    {"download_file", "正在下載檔案"},
    {"download_completed", "已完成。"},
    {"download_done", "已完成。"},
    {"progress_stage_init", "Holvantis產品安裝程式已啟動"},
    {"progress_stage_prep", "正在準備系統"},
    {"progress_stage_resolv", "正在解析資料包"},
    {"progress_stage_download", "正在下載資料包"},
    {"process_update_yum", "正在嘗試更新 Yum 實用程式..."},
    {"process_clean_space", "移除暫存檔..."},
    {"process_install_patches", "安裝補綴..."},
    {"process_patches_installed", "補丁已成功安裝。"},
    {"process_done", "完成"},
    {"process_failed", "失敗"},
    {"process_collecting_error_details", "正在將錯誤詳情收集到日誌檔案中..."},
    {"process_apt_get_update", "正在同步 Debian APT 程式包索引檔案..."},
    {"process_configure_zypper_sources", "正在設定 zypper 源..."},
    {"process_restore_zypper_sources", "正在恢復 zypper 源..."},
    {"question_continue", "您想要繼續嗎？"},
    {"yesno_bottom", "Y) 是；  N) 否\n"
     "輸入 Y 表示“是”，或 N 表示“否”："},
    {"strong_yesno_bottom", "請鍵入 Yes 或 No：\n"},
    {"message_press_enter", "（按下 Enter 繼續）"},
    {"select_item_number", "鍵入要選擇的項目編號: "},
    {"retype_password", "重新鍵入密碼: "},
    {"check_system_packages", "正在檢查已安裝的程式包... "},
    {"read_system_packages", "正在讀取已安裝程式包的資訊..."},
    {"hostname_check_failed", "警告：主機名檢查失敗。您的主機名必須解析為伺服器的正確IP位址，\n"
     "使用網路位址轉換 (NAT) 的情況除外。如果繼續，產品可能無法正確安裝。\n"
     "您是否要繼續安裝？"},
    {"ignored_hostname_chk", "警告：主機名檢查失敗。\n"
     "%s\n"
     "您的主機名必須解析為伺服器的正確IP位址，使用網路位址轉換 (NAT) 的情況除外。\n"
     "安裝程式將跳過主機名檢查並繼續安裝，\n"
     "但產品可能無法正確安裝。\n"},
    {"status_not_locked", "ravel-kit 未在運行。"},
    {"status_locked_by_another", "更新操作已被另一更新進程鎖定。"},
    {"status_daemon_launched", "Holvantis產品安裝程式後台進程已啟動。"},
    {"status_secret_lifetime", "金鑰的有效期為 %s 分鐘。"},
    {"status_not_shared", "此次執行的進度未被共用：只有此次執行啟動的狀態伺服器會回報它，--query-status 會回答進度無法使用。"},
    {"status_unavailable", "安裝進度無法使用：無法建立或開啟共用狀態區段（%s）。"},
    {"status_busy", "另一Holvantis產品安裝程式實例正在執行。"},
    {"error_sys_stable", "並非所有程式包都已安裝。"},
    {"error_sys_unsure", "警告！並非所有程式包都已安裝。\n"
     "請檢查系統服務是否可以正常運行。"},
    {"error_sys_broken", "注意！您的軟體可能無法運行。"},
    {"error_rep_again", "請稍後再嘗試安裝程式包。"},
    {"error_supp_none", "請解決此問題，然後再次嘗試安裝程式包。"},
    {"error_supp_maybe", "請解決此問題，然後再次嘗試安裝程式包。\n"
     "如果您無法自行解決此問題，請聯繫產品技術支援以獲取幫助。"},
    {"error_supp_need", "請聯繫產品技術支援。"},
    {"error_supp_contacts", "您可以透過以下方式聯絡技術支援：\n"
     "\n"},
    {"error_supp_contacts_form", "- 透過以下在線表單提交請求：\n"
     "    %s\n"},
    {"error_supp_contacts_email", "- 傳送電子郵件至：\n"
     "    %s\n"
     "\n"},
    {"error_supp_contacts_phone", "- 撥打電話：\n"
     "%s\n"
     "\n"},
    {"wizard_current_settings", "目前設定:"},
    {"wizard_listed_only", "請輸入所列的其中一個字元。"},
    {"wizard_no_item_num", "沒有此編號的項目。"},
    {"wizard_no_such_file", "指定的檔案或目錄不存在。"},
    {"wizard_invalid_input", "若要選擇或取消選擇項目，請輸入相應編號。\n"
     "若要執行操作，請輸入相應字母。\n"
     "請輸入編號或字母： "},
    {"releases_reporter_no_updates", "沒有更新。您已安裝最新版本的組件"},
    {"releases_reporter_list_empty", "沒有合適的產品版本"},
    {"components_allready_installed", "您已安裝 Tarvo 和所選元件的最新版。\n"
     "安裝將不會繼續。"},
    {"kernel_in_install_list", "將安裝以下系統內核程式包：\n"},
    {"kernel_update_question", "新的系統內核只有在重新啟動伺服器後才會生效。\n"
     "您想要安裝新的系統內核嗎？"},
    {"system_native_pkg_managers_disabled", "所安裝的產品不支援系統自帶的包管理器（例如 yum 與 zypper）。\n"},
    {"added_comps_by_deps", "您所選的組件需要以下組件，因此將安裝這些組件："},
    {"new_build_avail", "警告：伺服器上有新版產品可用。"},
    {"major_updates_skipped", "可用更新未安裝，因為它們是主要更新，\n"
     "而 --disable-major-updates 選項已禁止在非交互模式下\n"
     "安裝主要更新。\n"},
    {"mirroring_mode_is_deprecated", "注意：鏡像模式已不推薦使用，可能會從\n"
     "Holvantis Products Installer 的未來版本中刪除。若要了解如何使用 rsync\n"
     "實用程式設定鏡像，請閱讀知識庫文章：\n"
     "http://www.holvantis.example/kb/article/9323\n"},
    {"warn_apt_cdrom_in_source", "警告：在APT來源清單中偵測到 CD/DVD 來源。\n"
     "當 APT 嘗試從 CD/DVD 安裝內容時，這可能會導致Holvantis產品安裝程式掛起。"},
    {"hello_page_hdr", "歡迎使用 Lumrod 產品安裝嚮導"},
    {"hello_page_body1", "Tarvo(tm) 軟體簡化了基於 UNIX 和 Linux  的 web 伺服器\n"
     "設定和管理。體驗 Tarvo(tm) 的功能。"},
    {"hello_page_body2", "Lumrod 已開發出此安裝程式，協助您將 Tarvo(tm) 軟體安裝或升級\n"
     "到您的伺服器上。"},
    {"hello_page_body3", "------ 重要 ------\n"
     "\n"
     "* 安裝或升級任何 Holvantis 產品之前，請務必備份您的資料。\n"
     "\n"
     "* 一個或多個產品的全新安裝必須在乾淨的伺服器上進行，\n"
     "  該伺服器上只安裝了作業系統及其網路組件。\n"
     "\n"
     "* 對於因忽視這些建議而導致的任何資料丟失或損壞，\n"
     "  Holvantis 概不負責。\n"
     "\n"
     "* 使用此嚮導，即表示您接受以下網址發佈的條款和條件：\n"
     "  http://www.holvantis.example/en/company/terms/\n"
     "  以及面板的最終使用者許可協議。"},
    {"hello_page_bottom", "N) 下一頁；Q) 取消安裝\n"
     "選擇操作[N]: "},
    {"source_page_hdr", "更新來源"},
    {"source_page_body", "指定產品程式包和系統程式包的獲取位置，以及存儲已下載程式包的目錄。\n"
     "程式包可以來自：\n"
     " - Holvantis官方更新伺服器；\n"
     " - 本機光碟（CD/DVD 或包含產品 .inf3 檔案的目錄）；\n"
     " - 其他網站，例如更新伺服器的鏡像。"},
    {"source_product_source", "產品安裝來源："},
    {"source_system_source", "系統程式包安裝來源："},
    {"source_target_dir", "下載檔案存儲位置："},
    {"source_from_tarvo", "Holvantis伺服器"},
    {"source_from_network", "其他網站"},
    {"source_from_local", "本機光碟"},
    {"source_page_bottom", "N) 下一頁； P) 返回； Q) 取消安裝\n"
     "S) 更改來源； T) 更改目標目錄；\n"
     "選擇操作並按下 ENTER [N]："},
    {"source_select_source", "指定產品分法包位置:\n"
     "(1) 本機光碟，(2) Holvantis官方更新伺服器、(3) 其他伺服器: "},
    {"source_enter_path", "指定 .inf3 檔案的絕對路徑"},
    {"source_enter_url", "輸入伺服器的 URL（空字串表示官方更新伺服器）"},
    {"source_enter_target", "輸入存儲下載檔案的目錄"},
    {"proxy_page_hdr", "HTTP 代理設定"},
    {"proxy_page_body", "如果您位於防火牆之後，並使用 HTTP Proxy伺服器訪問 Internet，\n"
     "請指定Proxy伺服器。如果Proxy伺服器需要驗證，請選擇\n"
     "\"使用驗證\"，然後輸入您的使用者名稱和密碼"},
    {"proxy_no_proxy", " 不使用代理"},
    {"proxy_page_bottom", "N) 下一頁； P) 返回； Q) 取消安裝；\n"
     "S) 選擇代理伺服器； A) 使用驗證；\n"
     "選擇所需操作 [N]："},
    {"proxy_enter_host", "輸入代理主機名（空字串表示不使用代理）"},
    {"proxy_enter_port", "輸入代理連接埠"},
    {"proxy_enter_username", "輸入使用者名(空字串表示不驗證)"},
    {"proxy_enter_password", "輸入密碼"},
    {"proxy_proxy_host", " 使用代理主機:連接埠"},
    {"proxy_no_auth", " 不進行代理驗證"},
    {"proxy_auth", " 作為使用者進行代理驗證 "},
    {"releases_page_hdr", "產品版本"},
    {"releases_page_body", "選擇要安裝或升級的產品及其版本："},
    {"releases_page_bottom", "N) 轉到下一頁； P) 轉到上一頁； Q) 取消安裝\n"
     "若要選擇版本，請選擇相應編號；\n"
     "選擇操作[N]: "},
    {"releases_no_avail", "安裝將不會繼續，因為不支援您的作業系統\n"
     "\"%s\"。\n"
     "\n"
     "支援的作業系統的完整清單請參見：\n"
     "http://www.holvantis.example/en/products/tarvo/reqs/"},
    {"releases_no_selected", "您應至少選擇一個產品版本。"},
    {"releases_upgrade_request1", "您已安裝此版"},
    {"releases_upgrade_request2", "產品。您想要升級此產品嗎？"},
    {"insttypes_page_hdr", "安裝類型"},
    {"insttypes_page_hdr1", "為%s選擇安裝類型"},
    {"insttypes_page_body", "安裝類型是預定義的產品組件集合。選擇“Full”可安裝所有組件，\n"
     "選擇“Custom”可自行選擇組件。"},
    {"insttypes_page_bottom", "N) 以所選類型繼續安裝； P) 返回上一頁； Q) 取消安裝；\n"
     "L) 查看或更改標記為要安裝的組件；\n"
     "若要選擇安裝類型或選擇其他產品，請鍵入相應編號；\n"
     "選擇操作[N]: "},
    {"ports_dont_touch", "建議您使用此產品版本附帶的連接埠截圖，原因如下：\n"
     "此截圖有預編譯的系統二進制程式包，可縮短產品安裝時間；\n"
     "產品已在此截圖上經過測試，我們不保證產品\n"
     "在其他連接埠截圖上能正常運行。\n"
     "\n"
     "您仍要使用已安裝的連接埠嗎？"},
    {"components_page_hdr", "主組件清單"},
    {"components_page_hdr1", "產品組件:"},
    {"components_page_body1", "以下產品已選擇安裝。若要查看或更改產品的組件，\n"
     "請鍵入相應編號。"},
    {"components_page_body2", "請選擇要安裝的%s組件:"},
    {"components_page_body3", "選擇此組中要安裝的組件："},
    {"components_page_num_selected", "%s/%s組件已選"},
    {"components_page_bottom_head_main", "N) 下一頁； P) 上一頁； Q) 取消安裝；\n"
     "A) 全選； D) 取消全選；\n"},
    {"components_page_bottom_head_group", "A) 全選； D) 取消全選；\n"
     "(L) 返回主組件清單， (Q) 取消安裝；\n"},
    {"components_page_bottom_toggle_components", "若要選擇或取消選擇組件，請鍵入相應編號；\n"},
    {"components_page_bottom_toggle_groups", "若要選擇或取消選擇組件，或打開組，請鍵入相應編號；\n"},
    {"components_page_bottom_bottom_main", "鍵入所需操作的編號或字元[N]: "},
    {"components_page_bottom_bottom_group", "鍵入所需操作的編號或字元[L]: "},
    {"components_need_also", "您所選的組件需要以下組件："},
    {"components_uncheck_also", "以下所選組件需要您已取消選擇的組件："},
    {"components_select_them", "您想要選擇這些組件嗎？"},
    {"components_deselect_them", "您想要取消選擇這些組件嗎？"},
    {"components_atleast_one", "您應至少選擇一個組件。"},
    {"need_also_message", "所選組件還需要以下組件，這些組件也將被安裝："},
    {"options_page_hdr", "組件參數說明"},
    {"options_page_body1", " 個所選安裝組件需要您指定某些參數。\n"},
    {"options_page_body2", "尚未為%s組件定義參數。\n"
     "\n"},
    {"options_page_body3", "這些組件均未定義參數。\n"},
    {"options_page_body4", "這些組件的所有必需參數均已定義。\n"},
    {"options_page_body5", "\n"
     "組件'%s': 所需參數已定義。\n"
     "R) 重新定義剛輸入的值； N) 繼續\n"
     "選擇操作[N]: "},
    {"options_page_body7", "輸入數字來選擇項目[%s]: "},
    {"options_page_bottom", "N) 開始指定參數；\n"
     "L) 返回主組件清單； Q) 取消安裝\n"
     "選擇操作[N]: "},
    {"options_page_bottom2", "N) 開始為所有組件指定參數；\n"
     "U) 僅指定未定義的參數；\n"
     "L) 返回主組件清單； Q) 取消安裝\n"
     "選擇操作[N]: "},
    {"options_page_bottom3", "R) 重新定義所有組件的參數；\n"
     "N) 跳過指定參數；\n"
     "L) 返回主組件清單； Q) 取消安裝\n"
     "選擇操作[N]: "},
    {"packages_page_hdr", "要安裝的程式包"},
    {"packages_page_body1", "包括"},
    {"packages_page_body2", "個產品正常執行所需但未在\n"
     "您的系統中找到的程式包。\n"},
    {"packages_page_body3", "包括"},
    {"packages_page_body4", "為安裝產品而需要升級\n"
     "的程式包。\n"},
    {"packages_page_body5", "包括"},
    {"packages_page_body6", "個將被刪除的程式包，\n"
     "因為正在安裝的程式包將替換它們。\n"},
    {"packages_install_kernel", "警告：將安裝新的系統內核。之後必須重新啟動伺服器，\n"
     "新內核才能生效。"},
    {"packages_page_bottom", "N) 開始安裝程式包； S) 顯示程式包清單；\n"
     "L) 返回主組件清單； Q) 取消安裝\n"
     "選擇操作[N]: "},
    {"packages_no_reqpackages", "安裝所選組件不需要其他程式包。"},
    {"diskspace_page_hdr", "磁碟空間檢查"},
    {"diskspace_page_bottom", "N) 下一頁； P) 上一頁； Q) 取消安裝\n"
     "選擇操作[N]: "},
    {"install_start", "正在開始安裝程式包"},
    {"install_remove", "正在刪除程式包"},
    {"install_install_package", "正在安裝程式包"},
    {"install_install_port", "正在安裝連接埠"},
    {"install_upgrade_port", "正在升級連接埠"},
    {"install_ok", "程式包已成功安裝。"},
    {"install_error", "安裝期間遇到一些錯誤。"},
    {"install_again", "注意：在 ravel-kit 安裝程式包時，新版產品已發佈。\n"
     "您想要安裝嗎？"},
    {"checking_comps_status", "正在偵測所安裝的產品元件。"},
    {"checking_deps", "正在檢查程式包依賴項是否已解析。"},
    {"installling_pkgs", "正在安裝程式包"},
    {"searching_need_pkgs", "正在確定需要安裝的程式包。"},
    {"installing_pkglist", "正在安裝以下程式包："},
    {"read_dir_pkglist", "正在從以下目錄讀取程式包清單："},
    {"read_dir_pkginfo", "正在從 %s 目錄讀取程式包資訊..."},
    {"freebsd_configurator_remove_packages", "正在從系統中刪除不需要的程式包。"},
    {"prep_ports", "正在為產品安裝準備連接埠："},
    {"install_portupgrade", "正在安裝 portupgrade 實用程式..."},
    {"deploying_sysports", "正在部署 FreeBSD 連接埠存檔..."},
    {"deploying_prodports", "正在部署產品連接埠..."},
    {"install_cvsup", "正在安裝 cvsup 實用程式..."},
    {"updating_ports", "正在使用 cvsup 實用程式更新連接埠..."},
    {"downloading_ports_index", "正在嘗試下載連結埠索引..."},
    {"err_downl_ports_index", "警告：下載連結埠索引失敗。"},
    {"no_ports_index", "系統中未找到連接埠索引。"},
    {"gen_ports_index", "正在建立連接埠索引檔案。此操作最多可能需要一小時。"},
    {"err_set_port_options", "警告：無法設定以下連接埠的選項："},
    {"err_read_port_options", "警告：無法讀取以下連接埠的預設選項："},
    {"indexing_prod_ports", "正在將產品連接埠描述新增到連接埠索引..."},
    {"updating_ports_binindex", "正在更新連接埠二進制索引。"},
    {"err_update_ports_binindex", "警告：無法更新二進制索引。"},
    {"updating_pkg_dbase", "正在使用 pkgdb 實用程式更新程式包資料庫..."},
    {"err_update_pkg_dbase", "警告：更新程式包資料庫失敗。"},
    {"err_update_binindex", "警告：無法更新二進制索引。"},
    {"err_port_mtime", "無法從以下位置檢索連接埠建立時間："},
    {"zbagent_using", "偵測到Holvantis Containers。正在嘗試連線到ZBAgent..."},
    {"err_zbagent_connect_rsn", "警告！連接 ZBAgent 失敗："},
    {"err_zbagent_connect", "警告：連接 ZBAgent 失敗。"},
    {"zbagent_ready", "已成功連接到 ZBAgent。"},
    {"no_base_kx", "警告：節點上未找到基本組件的 KX 模板。"},
    {"std_tmpl_detected", "警告：無法使用 KX 模板安裝產品，因為在 Container 中發現了標準模板。"},
    {"installing_using_kx", "正在使用 KX 模板安裝所選組件。"},
    {"zbagent_succeed", "ZBAgent 已成功安裝程式包。"},
    {"err_zbagent_resp", "警告：從 ZBAgent 收到格式錯誤的響應。"},
    {"reading_node_kxlist", "正在讀取節點上可用的 KX 模板清單..."},
    {"err_read_node_kxlist", "警告：無法從節點讀取模板清單。"},
    {"reading_vps_kxlist", "正在讀取 Container 中已安裝的模板清單。"},
    {"kxlist_to_upgrade", "Container 中的以下模板將被升級："},
    {"kxlist_to_install", "以下模板將被安裝到 Container 中："},
    {"zbagent_new_packages", "以下新程式包將被安裝到 Container 中："},
    {"err_stat_file", "無法取得檔案 %s 的資訊：%s"},
    {"err_get_free_space", "警告！無法確定可用磁碟空間量："},
    {"err_send_mail", "警告: 透過電子郵件傳送安裝報告失敗。"},
    {"err_rm_tmpdir", "警告！刪除以下臨時目錄失敗："},
    {"err_read_prodsinfo", "無法從以下檔案讀取產品資訊："},
    {"err_set_proxyvar", "警告: 設定 http_proxy 環境變量失敗。"},
    {"err_no_packages", "您未指定必須安裝哪些程式包。"},
    {"err_apt_reference", "警告：ravel-kit 設定檔中包含對 APT 程式包庫的錯誤引用。\n"
     "因此，將不會鏡像此庫。"},
    {"err_rc_param", "警告！ravel-kit 的 rc 設定檔中有未知參數：\n"},
    {"err_chk_md5", "無法計算以下檔案的校驗和："},
    {"err_no_pagers", "警告: 未找到 'less' 或 'more' 實用程式。"},
    {"err_dep_from_pkg_unresolved", "%s: 沒有找到\n"
     "\"%s\"依賴項的合適解決方案。\n"},
    {"err_pkg_downgrade", "無法將'%s'降級到版本%s:\n"
     "當前安裝的版本是%s。"},
    {"err_pkg_clash", "無法同時安裝程式包“%s”和“%s”"},
    {"err_pkg_fileconfl", "因為與檔案\"%s\"衝突"},
    {"err_pkg_depconfl", "因為“%s”與“%s”衝突。"},
    {"pkg_select_reason", "由於以下依賴項，已選擇程式包\"%s\"："},
    {"pkg_select_depend", "    “%s”來自“%s”"},
    {"deps_report_head", "下列因素會導致安裝失敗："},
    {"deps_long_report", "還遇到了其他問題。有關詳情，\n"
     "請參閱日誌檔案：%s。\n"},
    {"user_canceled", "已被使用者中斷"},
    {"not_canceled_yet", "無法停止後台進程。任務正在進行中。"},
    {"goto_webinterface_url", "\n"
     "Web介面現已啟動。\n"
     "  請在瀏覽器中訪問 %s。\n"
     "\n"},
    {"webinterface_exit_by_timeout", " 由於長時間無操作，Holvantis產品安裝程式已關閉。"},
    {"param_value_rejected", "警告：為設定 %s 指定的值已被拒絕。%s"},
    {"warn_duplicate_component",
     "警告：產品 %s 有多個名為“%s”的組件；僅使用第一個。"},
    {"warn_set_option_undeclared",
     "警告：產品 %s 的任何組件都未宣告透過 --set-option 指定的設定 %s；已忽略該值。"},
    {"warn_file_not_read", "警告: 未讀取檔案 %s: %s。"},
    {"file_not_regular", "它不是一般檔案"},
    {"file_owned_by_other", "它屬於其他使用者"},
    {"file_writable_by_others", "其所屬群組或其他使用者可以修改它"},
    {"err_settings_unreadable", "無法讀取 %s，保持不變: %s"},
    {"warn_param_file_replaced", "警告: %s 已不再是本次執行寫入的參數檔案；保留在原處"},
    {"warn_log_file_write", "警告: 無法寫入日誌檔案 %s: %s。本次執行的日誌不完整。"},
    {"warn_deprecated_option", "警告：“%s”已不推薦使用，且不起作用。\n"},
};

}  // namespace

// Takes the array of this unit, not the one of the same name in the errors part. Its bound is
// deduced from the initializers, so adding an entry needs no count changed in this file. A key
// identifies a text only together with its table: err_rc_param is here a warning about unknown
// parameters in the rc file, while in the errors table it says that a parameter name must start
// with a letter. Looking it up in the wrong table gives the wrong message, and merging the two
// tables by key would lose one of the texts.
const MessageTable zh_TW_general_texts = ZIRADIZI_MESSAGE_TABLE(entries);
