// Simplified Chinese texts, general part, in the order of the English general texts.
#include "translations/tables.h"

namespace {

// Maps message keys to Simplified Chinese texts for the installer's help, wizard pages, progress
// lines and errors. Each row pairs a key with one text; adjacent literals join into a single
// string, so a lost comma between key and text would merge them. The %s markers carry no position
// numbers, so their count and order must survive rewording: err_pkg_downgrade takes package,
// requested version, then installed version. Some sentences are split across rows, such as
// packages_page_body1 and packages_page_body2, which leave room for a number between them. Option
// names and menu letters stay in Latin script because users type them. The finished array is
// handed to the table object at the end.
constexpr MessageEntry entries[] = {
    {"Ziradizi", "Holvantis产品安装程序"},
    {"usage10", "使用: zedeviduv_ozozirovi [OPTIONS]\n"
     "\n"
     "产品和操作系统更新来源:\n"
     "--source <.inf3文件的URL或绝对路径>\n"
     "从指定的镜像或 .inf3 文件获取产品和操作系统更新，\n"
     "而不是从 Holvantis 更新服务器获取\n"
     "如:\n"
     "--source http://mirror.example.com/holvantis/\n"
     "--source /mnt/cdrom/products.inf3\n"
     "\n"
     "--disable-tarvo-sys-updates\n"
     "不使用随产品内部版本提供的操作系统更新\n"
     "\n"
     "--add-source <type,priority,url[,username,environment variable with password]>\n"
     "添加程序包来源。支持的类型: repodata, directory.\n"
     "优先级是从 1 (最低) 到 999 (最高) 的数字。\n"
     "密码从指定的环境变量中读取。此选项可以重复使用。\n"
     "如:\n"
     "--add-source repodata,500,http://repo.example.com/updates/\n"
     "\n"
     "代理服务器选项:\n"
     "--proxy-host <host> 代理服务器的主机名或IP地址\n"
     "\n"
     "--proxy-port <port> 代理服务器端口\n"
     "\n"
     "--proxy-user <user> 代理服务器的用户名\n"
     "\n"
     "--proxy-password <password>\n"
     "代理服务器的密码\n"
     "如:\n"
     "--proxy-host proxy.example.com --proxy-port 3128\n"
     "\n"
     "选择产品版本:\n"
     "--select-product-id <product id>\n"
     "选择产品，其后的版本和组件选项适用于该产品\n"
     "\n"
     "--select-release-id <release id>\n"
     "选择具有指定 id 的产品版本\n"
     "\n"
     "--select-release-latest\n"
     "Select the latest product version available for\n"
     "your operating system\n"
     "\n"
     "--select-release-current\n"
     "选择已安装的产品版本\n"
     "\n"
     "--show-all-releases 显示更新来源上的所有产品版本\n"
     "\n"
     "--show-releases 显示适用于此系统的产品版本\n"
     "\n"
     "--show-os-list 显示所选产品版本支持的操作系统\n"
     "\n"
     "--check-updates 检查所选产品的已安装版本是否有可用更新\n"
     "如:\n"
     "zedeviduv_ozozirovi --select-product-id lorvex --check-updates\n"
     "\n"
     "组件选择选项:\n"
     "--show-components 显示所选产品版本的组件及其状态\n"
     "\n"
     "--install-everything 安装所选产品版本的所有组件\n"
     "\n"
     "--install-component <component id>\n"
     "安装指定的组件；若要安装多个组件，\n"
     "请重复使用此选项\n"
     "\n"
     "--upgrade-installed-components\n"
     "升级所选产品版本的所有已安装组件\n"
     "\n"
     "--set-option <arg> 设置所选产品的组件设置；\n"
     "<arg> 的格式为 name=value\n"
     "\n"
     "产品、版本和组件选项必须按以下顺序指定:\n"
     "--select-product-id <PROD_ID> \\\n"
     "--select-release-(id|latest|current) \\\n"
     "--install-component or --install-everything 或 --upgrade-installed-components\n"
     "\n"
     "安装程序选项:\n"
     "--target <dir> 下载文件的目录 (默认为主目录中的 holvantis)\n"
     "\n"
     "--show-additional-source-types\n"
     "显示此操作系统上可以使用的其他程序包来源类型\n"
     "\n"
     "--show-additional-sources\n"
     "显示配置文件和命令行中指定的其他程序包来源\n"
     "\n"
     "--show-packages 显示安装所选组件时将安装、升级或删除的\n"
     "程序包，但不进行安装\n"
     "\n"
     "--no-space-check 即使磁盘空间不足也安装程序包。\n"
     "\n"
     "--disable-major-updates\n"
     "在批处理模式下不安装产品的主要更新。\n"
     "\n"
     "--mirror-os <id> 将通过 --select-release-id 选择的版本\n"
     "下载到目标目录中，供操作系统 <id> 建立本地镜像。\n"
     "此选项可以重复使用。镜像功能已不推荐使用。\n"
     "\n"},
    {"usage20", "    --install-system-only        仅安装产品所需的系统程序包\n"
     "                                 （您可能需要此选项来准备安装产品的机器。）\n"},
    {"usage30", " --use-existing-ports FreeBSD-specific 选项。按原样使用已安装的\n"
     "端口集 (现在总是如此)\n"
     "\n"
     "仅在您清楚自己在做什么时，才使用以下选项选择和安装程序包:\n"
     "--upgrade-system-packages\n"
     "允许安装程序升级已安装的操作系统程序包\n"
     "\n"
     "--allow-kernel-install\n"
     "允许安装内核程序包\n"
     "注意: 如果没有此选项，安装程序将拒绝安装内核程序包。\n"
     "\n"
     "--reinstall-patch 重新安装所选产品的补丁\n"
     "\n"
     "--skip-patch 不安装补丁；不能与 --reinstall-patch 一起使用\n"
     "\n"
     "--skip-cleanup 安装后保留针对产品来源配置的包管理器\n"
     "\n"
     "与其他软件交互的选项:\n"
     "--enable-xml-output 以 XML 文档的形式输出报告。\n"
     "退出代码: 0 表示成功，1 表示失败；使用此选项时，\n"
     "退出代码为 0，由文档的 status 属性说明结果。\n"
     "但有两种运行仍以 1 退出: 无法输出其报告的 --service-mode，\n"
     "以及其 --service-mode 运行已不再等待的Web界面。\n"
     "\n"
     "--query-status 显示安装程序的另一实例是否正在运行\n"
     "\n"
     "--no-daemon 与 --enable-xml-output 一起使用时，在前台安装，\n"
     "而不是在后台进程中安装\n"
     "\n"
     "FreeBSD 专用选项:\n"
     "--cvsup-host <hostname>\n"
     "用于更新端口集的 CVSup 服务器。\n"
     "为保持兼容而保留；不使用此值。\n"
     "\n"
     "覆盖操作系统检测结果:\n"
     "--override-os-name <arg>\n"
     "使用 <arg> 作为操作系统名称\n"
     "\n"
     "--override-os-vendor <arg>\n"
     "使用 <arg> 作为操作系统供应商，例如 CentOS\n"
     "\n"
     "--override-os-version <arg>\n"
     "使用 <arg> 作为操作系统版本\n"
     "\n"
     "--override-os-arch <arg>\n"
     "使用 <arg> 作为处理器架构，例如 x86_64\n"
     "\n"
     "--override-environment <arg>\n"
     "使用 <arg> 作为系统环境\n"
     "(可能的值是'dedicated', 'zb', 'vserver')\n"
     "\n"
     "交互式用户界面选项:\n"
     "--console-interface 运行文本向导 (默认)\n"
     "\n"
     "--no-clear 在向导页面之间不清除屏幕\n"
     "\n"
     "--web-interface 运行Web界面\n"
     "\n"
     "--ssl-cert <file.pem>\n"
     "Web界面的证书；如果未指定，将创建自签名证书\n"
     "\n"
     "--without-ssl 运行不带 SSL 的Web界面\n"
     "\n"
     "--with-ssl 运行带 SSL 的Web界面 (默认)\n"
     "\n"
     "--disable-browser 不在Web界面上打开Web浏览器\n"
     "\n"
     "--service-mode[=<arg>]\n"
     "在后台启动Web界面，并显示用于登录的密钥；\n"
     "<arg> 是要显示的第一个页面: 'update' 或 'components'\n"
     "\n"
     "--set-user-interaction-mode <arg>\n"
     "选择界面: 'textUI' 表示文本向导，'webUI' 表示Web界面\n"
     "\n"
     "常规选项:\n"
     "--notify-email <email>\n"
     "安装程序完成时，向此电子邮件地址发送通知\n"
     "\n"
     "--truncate-log 写入前清空日志文件\n"
     "\n"
     "--separate-logs 每次运行时写入单独的带日期的日志文件\n"
     "\n"
     "--debug 将调试信息写入日志文件\n"
     "\n"
     "--disable-self-upgrade\n"
     "不用新版本替换安装程序\n"
     "\n"
     "--version 显示安装程序的名称和版本\n"
     "\n"
     "--print-version-of-this-binary\n"
     "仅显示安装程序的版本号\n"
     "\n"
     "--usage,\n"
     "--help 显示此帮助页面\n"
     "\n"},
    {"download_file", "正在下载文件"},
    {"download_completed", "已完成。"},
    {"download_done", "已完成。"},
    {"progress_stage_init", "Holvantis产品安装程序已启动"},
    {"progress_stage_prep", "正在准备系统"},
    {"progress_stage_resolv", "正在解析数据包"},
    {"progress_stage_download", "正在下载数据包"},
    {"process_update_yum", "正在尝试更新 Yum 实用程序..."},
    {"process_clean_space", "删除临时文件..."},
    {"process_install_patches", "安装补丁..."},
    {"process_patches_installed", "补丁已成功安装。"},
    {"process_done", "完成"},
    {"process_failed", "失败"},
    {"process_collecting_error_details", "正在将错误详情收集到日志文件中..."},
    {"process_apt_get_update", "正在同步 Debian APT 程序包索引文件..."},
    {"process_configure_zypper_sources", "正在配置 zypper 源..."},
    {"process_restore_zypper_sources", "正在恢复 zypper 源..."},
    {"question_continue", "您想要继续吗？"},
    {"yesno_bottom", "Y) 是；  N) 否\n"
     "键入 Y 表示“是”，或 N 表示“否”："},
    {"strong_yesno_bottom", "请键入 Yes 或 No：\n"},
    {"message_press_enter", "（按下 Enter 继续）"},
    {"select_item_number", "键入要选择的项目编号: "},
    {"retype_password", "重新键入密码: "},
    {"check_system_packages", "正在检查已安装的程序包... "},
    {"read_system_packages", "正在读取已安装程序包的信息..."},
    {"hostname_check_failed", "警告：主机名检查失败。您的主机名必须解析为服务器的正确IP地址，\n"
     "使用网络地址转换 (NAT) 的情况除外。如果继续，产品可能无法正确安装。\n"
     "您是否要继续安装？"},
    {"ignored_hostname_chk", "警告：主机名检查失败。\n"
     "%s\n"
     "您的主机名必须解析为服务器的正确IP地址，使用网络地址转换 (NAT) 的情况除外。\n"
     "安装程序将跳过主机名检查并继续安装，\n"
     "但产品可能无法正确安装。\n"},
    {"status_not_locked", "ravel-kit 未在运行。"},
    {"status_locked_by_another", "更新操作已被另一更新进程锁定。"},
    {"status_daemon_launched", "Holvantis产品安装程序后台进程已启动。"},
    {"status_secret_lifetime", "密钥的有效期为 %s 分钟。"},
    {"status_not_shared", "此次运行的进度未被共享：只有此次运行启动的状态服务器会报告它，--query-status 会回答进度不可用。"},
    {"status_unavailable", "安装进度不可用：无法创建或打开共享状态段（%s）。"},
    {"status_busy", "另一Holvantis产品安装程序实例正在运行。"},
    {"error_sys_stable", "并非所有程序包都已安装。"},
    {"error_sys_unsure", "警告！并非所有程序包都已安装。\n"
     "请检查系统服务是否可以正常运行。"},
    {"error_sys_broken", "注意！您的软件可能无法运行。"},
    {"error_rep_again", "请稍后再尝试安装程序包。"},
    {"error_supp_none", "请解决此问题，然后再次尝试安装程序包。"},
    {"error_supp_maybe", "请解决此问题，然后再次尝试安装程序包。\n"
     "如果您无法自行解决此问题，请联系产品技术支持以获取帮助。"},
    {"error_supp_need", "请联系产品技术支持。"},
    {"error_supp_contacts", "您可以通过以下方式联系技术支持：\n"
     "\n"},
    {"error_supp_contacts_form", "- 通过以下在线表单提交请求：\n"
     "    %s\n"},
    {"error_supp_contacts_email", "- 发送电子邮件至：\n"
     "    %s\n"
     "\n"},
    {"error_supp_contacts_phone", "- 拨打电话：\n"
     "%s\n"
     "\n"},
    {"wizard_current_settings", "当前设置:"},
    {"wizard_listed_only", "请输入所列的其中一个字符。"},
    {"wizard_no_item_num", "没有此编号的项目。"},
    {"wizard_no_such_file", "指定的文件或目录不存在。"},
    {"wizard_invalid_input", "若要选择或取消选择项目，请键入相应编号。\n"
     "若要执行操作，请键入相应字母。\n"
     "请键入编号或字母： "},
    {"releases_reporter_no_updates", "没有更新。您已安装最新版本的组件"},
    {"releases_reporter_list_empty", "没有合适的产品版本"},
    {"components_allready_installed", "您已安装 Tarvo 和所选组件的最新版。\n"
     "安装将不会继续。"},
    {"kernel_in_install_list", "将安装以下系统内核程序包：\n"},
    {"kernel_update_question", "新的系统内核只有在重新启动服务器后才会生效。\n"
     "您想要安装新的系统内核吗？"},
    {"system_native_pkg_managers_disabled", "所安装的产品不支持系统自带的包管理器（例如 yum 与 zypper）。\n"},
    {"added_comps_by_deps", "您所选的组件需要以下组件，因此将安装这些组件："},
    {"new_build_avail", "警告：服务器上有新版产品可用。"},
    {"major_updates_skipped", "可用更新未安装，因为它们是主要更新，\n"
     "而 --disable-major-updates 选项已禁止在非交互模式下\n"
     "安装主要更新。\n"},
    {"mirroring_mode_is_deprecated", "注意：镜像模式已不推荐使用，可能会从\n"
     "Holvantis Products Installer 的未来版本中删除。若要了解如何使用 rsync\n"
     "实用程序设置镜像，请阅读知识库文章：\n"
     "http://www.holvantis.example/kb/article/9323\n"},
    {"warn_apt_cdrom_in_source", "警告：在APT来源列表中检测到 CD/DVD 来源。\n"
     "当 APT 尝试从 CD/DVD 安装内容时，这可能会导致Holvantis产品安装程序挂起。"},
    {"hello_page_hdr", "欢迎使用 Lumrod 产品安装向导"},
    {"hello_page_body1", "Tarvo(tm) 软件简化了基于 UNIX 和 Linux  的 web 服务器\n"
     "配置和管理。体验 Tarvo(tm) 的功能。"},
    {"hello_page_body2", "Lumrod 已开发出此安装程序，协助您将 Tarvo(tm) 软件安装或升级\n"
     "到您的服务器上。"},
    {"hello_page_body3", "------ 重要 ------\n"
     "\n"
     "* 安装或升级任何 Holvantis 产品之前，请务必备份您的数据。\n"
     "\n"
     "* 一个或多个产品的全新安装必须在干净的服务器上进行，\n"
     "  该服务器上只安装了操作系统及其网络组件。\n"
     "\n"
     "* 对于因忽视这些建议而导致的任何数据丢失或损坏，\n"
     "  Holvantis 概不负责。\n"
     "\n"
     "* 使用此向导，即表示您接受以下网址发布的条款和条件：\n"
     "  http://www.holvantis.example/en/company/terms/\n"
     "  以及面板的最终用户许可协议。"},
    {"hello_page_bottom", "N) 下一页；Q) 取消安装\n"
     "选择操作[N]: "},
    {"source_page_hdr", "更新来源"},
    {"source_page_body", "指定产品程序包和系统程序包的获取位置，以及存储已下载程序包的目录。\n"
     "程序包可以来自：\n"
     " - Holvantis官方更新服务器；\n"
     " - 本地光盘（CD/DVD 或包含产品 .inf3 文件的目录）；\n"
     " - 其他网站，例如更新服务器的镜像。"},
    {"source_product_source", "产品安装来源："},
    {"source_system_source", "系统程序包安装来源："},
    {"source_target_dir", "下载文件存储位置："},
    {"source_from_tarvo", "Holvantis服务器"},
    {"source_from_network", "其他网站"},
    {"source_from_local", "本地光盘"},
    {"source_page_bottom", "N) 下一页； P) 返回； Q) 取消安装\n"
     "S) 更改来源； T) 更改目标目录；\n"
     "选择操作并按下 ENTER [N]："},
    {"source_select_source", "指定产品分法包位置:\n"
     "(1) 本地光盘，(2) Holvantis官方更新服务器、(3) 其他服务器: "},
    {"source_enter_path", "指定 .inf3 文件的绝对路径"},
    {"source_enter_url", "输入服务器的 URL（空字符串表示官方更新服务器）"},
    {"source_enter_target", "输入存储下载文件的目录"},
    {"proxy_page_hdr", "HTTP 代理配置"},
    {"proxy_page_body", "如果您位于防火墙之后，并使用 HTTP 代理服务器访问 Internet，\n"
     "请指定代理服务器。如果代理服务器需要验证，请选择\n"
     "\"使用验证\"，然后输入您的用户名和密码"},
    {"proxy_no_proxy", " 不使用代理"},
    {"proxy_page_bottom", "N) 下一页； P) 返回； Q) 取消安装；\n"
     "S) 选择代理服务器； A) 使用验证；\n"
     "选择所需操作 [N]："},
    {"proxy_enter_host", "输入代理主机名（空字符串表示不使用代理）"},
    {"proxy_enter_port", "输入代理端口"},
    {"proxy_enter_username", "输入用户名(空字符串表示不验证)"},
    {"proxy_enter_password", "输入密码"},
    {"proxy_proxy_host", " 使用代理主机:端口"},
    {"proxy_no_auth", " 不进行代理验证"},
    {"proxy_auth", " 作为用户进行代理验证 "},
    {"releases_page_hdr", "产品版本"},
    {"releases_page_body", "选择要安装或升级的产品及其版本："},
    {"releases_page_bottom", "N) 转到下一页； P) 转到上一页； Q) 取消安装\n"
     "若要选择版本，请选择相应编号；\n"
     "选择操作[N]: "},
    {"releases_no_avail", "安装将不会继续，因为不支持您的操作系统\n"
     "\"%s\"。\n"
     "\n"
     "支持的操作系统的完整列表请参见：\n"
     "http://www.holvantis.example/en/products/tarvo/reqs/"},
    {"releases_no_selected", "您应至少选择一个产品版本。"},
    {"releases_upgrade_request1", "您已安装此版"},
    {"releases_upgrade_request2", "产品。您想要升级此产品吗？"},
    {"insttypes_page_hdr", "安装类型"},
    {"insttypes_page_hdr1", "为%s选择安装类型"},
    {"insttypes_page_body", "安装类型是预定义的产品组件集合。选择“Full”可安装所有组件，\n"
     "选择“Custom”可自行选择组件。"},
    {"insttypes_page_bottom", "N) 以所选类型继续安装； P) 返回上一页； Q) 取消安装；\n"
     "L) 查看或更改标记为要安装的组件；\n"
     "若要选择安装类型或选择其他产品，请键入相应编号；\n"
     "选择操作[N]: "},
    {"ports_dont_touch", "建议您使用此产品版本附带的端口截图，原因如下：\n"
     "此截图有预编译的系统二进制程序包，可缩短产品安装时间；\n"
     "产品已在此截图上经过测试，我们不保证产品\n"
     "在其他端口截图上能正常运行。\n"
     "\n"
     "您仍要使用已安装的端口吗？"},
    {"components_page_hdr", "主组件列表"},
    {"components_page_hdr1", "产品组件:"},
    {"components_page_body1", "以下产品已选择安装。若要查看或更改产品的组件，\n"
     "请键入相应编号。"},
    {"components_page_body2", "请选择要安装的%s组件:"},
    {"components_page_body3", "选择此组中要安装的组件："},
    {"components_page_num_selected", "%s/%s组件已选"},
    {"components_page_bottom_head_main", "N) 下一页； P) 上一页； Q) 取消安装；\n"
     "A) 全选； D) 取消全选；\n"},
    {"components_page_bottom_head_group", "A) 全选； D) 取消全选；\n"
     "(L) 返回主组件列表， (Q) 取消安装；\n"},
    {"components_page_bottom_toggle_components", "若要选择或取消选择组件，请键入相应编号；\n"},
    {"components_page_bottom_toggle_groups", "若要选择或取消选择组件，或打开组，请键入相应编号；\n"},
    {"components_page_bottom_bottom_main", "键入所需操作的编号或字符[N]: "},
    {"components_page_bottom_bottom_group", "键入所需操作的编号或字符[L]: "},
    {"components_need_also", "您所选的组件需要以下组件："},
    {"components_uncheck_also", "以下所选组件需要您已取消选择的组件："},
    {"components_select_them", "您想要选择这些组件吗？"},
    {"components_deselect_them", "您想要取消选择这些组件吗？"},
    {"components_atleast_one", "您应至少选择一个组件。"},
    {"need_also_message", "所选组件还需要以下组件，这些组件也将被安装："},
    {"options_page_hdr", "组件参数说明"},
    {"options_page_body1", " 个所选安装组件需要您指定某些参数。\n"},
    {"options_page_body2", "尚未为%s组件定义参数。\n"
     "\n"},
    {"options_page_body3", "这些组件均未定义参数。\n"},
    {"options_page_body4", "这些组件的所有必需参数均已定义。\n"},
    {"options_page_body5", "\n"
     "组件'%s': 所需参数已定义。\n"
     "R) 重新定义刚输入的值； N) 继续\n"
     "选择操作[N]: "},
    {"options_page_body7", "输入数字来选择项目[%s]: "},
    {"options_page_bottom", "N) 开始指定参数；\n"
     "L) 返回主组件列表； Q) 取消安装\n"
     "选择操作[N]: "},
    {"options_page_bottom2", "N) 开始为所有组件指定参数；\n"
     "U) 仅指定未定义的参数；\n"
     "L) 返回主组件列表； Q) 取消安装\n"
     "选择操作[N]: "},
    {"options_page_bottom3", "R) 重新定义所有组件的参数；\n"
     "N) 跳过指定参数；\n"
     "L) 返回主组件列表； Q) 取消安装\n"
     "选择操作[N]: "},
    {"packages_page_hdr", "要安装的程序包"},
    {"packages_page_body1", "包括"},
    {"packages_page_body2", "个产品正常运行所需但未在\n"
     "您的系统中找到的程序包。\n"},
    {"packages_page_body3", "包括"},
    {"packages_page_body4", "为安装产品而需要升级\n"
     "的程序包。\n"},
    {"packages_page_body5", "包括"},
    {"packages_page_body6", "个将被删除的程序包，\n"
     "因为正在安装的程序包将替换它们。\n"},
    {"packages_install_kernel", "警告：将安装新的系统内核。之后必须重新启动服务器，\n"
     "新内核才能生效。"},
    {"packages_page_bottom", "N) 开始安装程序包； S) 显示程序包列表；\n"
     "L) 返回主组件列表； Q) 取消安装\n"
     "选择操作[N]: "},
    {"packages_no_reqpackages", "安装所选组件不需要其他程序包。"},
    {"diskspace_page_hdr", "磁盘空间检查"},
    {"diskspace_page_bottom", "N) 下一页； P) 上一页； Q) 取消安装\n"
     "选择操作[N]: "},
    {"install_start", "正在开始安装程序包"},
    {"install_remove", "正在删除程序包"},
    {"install_install_package", "正在安装程序包"},
    {"install_install_port", "正在安装端口"},
    {"install_upgrade_port", "正在升级端口"},
    {"install_ok", "程序包已成功安装。"},
    {"install_error", "安装期间遇到一些错误。"},
    {"install_again", "注意：在 ravel-kit 安装程序包时，新版产品已发布。\n"
     "您想要安装吗？"},
    {"checking_comps_status", "正在检测所安装的产品组件。"},
    {"checking_deps", "正在检查程序包依赖项是否已解析。"},
    {"installling_pkgs", "正在安装程序包"},
    {"searching_need_pkgs", "正在确定需要安装的程序包。"},
    {"installing_pkglist", "正在安装以下程序包："},
    {"read_dir_pkglist", "正在从以下目录读取程序包列表："},
    {"read_dir_pkginfo", "正在从 %s 目录读取程序包信息..."},
    {"freebsd_configurator_remove_packages", "正在从系统中删除不需要的程序包。"},
    {"prep_ports", "正在为产品安装准备端口："},
    {"install_portupgrade", "正在安装 portupgrade 实用程序..."},
    {"deploying_sysports", "正在部署 FreeBSD 端口存档..."},
    {"deploying_prodports", "正在部署产品端口..."},
    {"install_cvsup", "正在安装 cvsup 实用程序..."},
    {"updating_ports", "正在使用 cvsup 实用程序更新端口..."},
    {"downloading_ports_index", "正在尝试下载端口索引..."},
    {"err_downl_ports_index", "警告：下载端口索引失败。"},
    {"no_ports_index", "系统中未找到端口索引。"},
    {"gen_ports_index", "正在创建端口索引文件。此操作最多可能需要一小时。"},
    {"err_set_port_options", "警告：无法设置以下端口的选项："},
    {"err_read_port_options", "警告：无法读取以下端口的默认选项："},
    {"indexing_prod_ports", "正在将产品端口描述添加到端口索引..."},
    {"updating_ports_binindex", "正在更新端口二进制索引。"},
    {"err_update_ports_binindex", "警告：无法更新二进制索引。"},
    {"updating_pkg_dbase", "正在使用 pkgdb 实用程序更新程序包数据库..."},
    {"err_update_pkg_dbase", "警告：更新程序包数据库失败。"},
    {"err_update_binindex", "警告：无法更新二进制索引。"},
    {"err_port_mtime", "无法从以下位置检索端口创建时间："},
    {"zbagent_using", "检测到Holvantis Containers。正在尝试连接到ZBAgent..."},
    {"err_zbagent_connect_rsn", "警告！连接 ZBAgent 失败："},
    {"err_zbagent_connect", "警告：连接 ZBAgent 失败。"},
    {"zbagent_ready", "已成功连接到 ZBAgent。"},
    {"no_base_kx", "警告：节点上未找到基本组件的 KX 模板。"},
    {"std_tmpl_detected", "警告：无法使用 KX 模板安装产品，因为在 Container 中发现了标准模板。"},
    {"installing_using_kx", "正在使用 KX 模板安装所选组件。"},
    {"zbagent_succeed", "ZBAgent 已成功安装程序包。"},
    {"err_zbagent_resp", "警告：从 ZBAgent 收到格式错误的响应。"},
    {"reading_node_kxlist", "正在读取节点上可用的 KX 模板列表..."},
    {"err_read_node_kxlist", "警告：无法从节点读取模板列表。"},
    {"reading_vps_kxlist", "正在读取 Container 中已安装的模板列表。"},
    {"kxlist_to_upgrade", "Container 中的以下模板将被升级："},
    {"kxlist_to_install", "以下模板将被安装到 Container 中："},
    {"zbagent_new_packages", "以下新程序包将被安装到 Container 中："},
    {"err_stat_file", "无法获取文件 %s 的信息：%s"},
    {"err_get_free_space", "警告！无法确定可用磁盘空间量："},
    {"err_send_mail", "警告: 通过电子邮件发送安装报告失败。"},
    {"err_rm_tmpdir", "警告！删除以下临时目录失败："},
    {"err_read_prodsinfo", "无法从以下文件读取产品信息："},
    {"err_set_proxyvar", "警告: 设置 http_proxy 环境变量失败。"},
    {"err_no_packages", "您未指定必须安装哪些程序包。"},
    {"err_apt_reference", "警告：ravel-kit 配置文件中包含对 APT 程序包库的错误引用。\n"
     "因此，将不会镜像此库。"},
    {"err_rc_param", "警告！ravel-kit 的 rc 配置文件中有未知参数：\n"},
    {"err_chk_md5", "无法计算以下文件的校验和："},
    {"err_no_pagers", "警告: 未找到 'less' 或 'more' 实用程序。"},
    {"err_dep_from_pkg_unresolved", "%s: 没有找到\n"
     "\"%s\"依赖项的合适解决方案。\n"},
    {"err_pkg_downgrade", "无法将'%s'降级到版本%s:\n"
     "当前安装的版本是%s。"},
    {"err_pkg_clash", "无法同时安装程序包“%s”和“%s”"},
    {"err_pkg_fileconfl", "因为与文件\"%s\"冲突"},
    {"err_pkg_depconfl", "因为“%s”与“%s”冲突。"},
    {"pkg_select_reason", "由于以下依赖项，已选择程序包\"%s\"："},
    {"pkg_select_depend", "    “%s”来自“%s”"},
    {"deps_report_head", "下列因素会导致安装失败："},
    {"deps_long_report", "还遇到了其他问题。有关详情，\n"
     "请参阅日志文件：%s。\n"},
    {"user_canceled", "已被用户中断"},
    {"not_canceled_yet", "无法停止后台进程。任务正在进行中。"},
    {"goto_webinterface_url", "\n"
     "Web界面现已启动。\n"
     "  请在浏览器中访问 %s。\n"
     "\n"},
    {"webinterface_exit_by_timeout", " 由于长时间无操作，Holvantis产品安装程序已关闭。"},
    {"param_value_rejected", "警告：为设置 %s 指定的值已被拒绝。%s"},
    {"warn_duplicate_component",
     "警告：产品 %s 有多个名为“%s”的组件；仅使用第一个。"},
    {"warn_set_option_undeclared",
     "警告：产品 %s 的任何组件都未声明通过 --set-option 指定的设置 %s；已忽略该值。"},
    {"warn_file_not_read", "警告: 未读取文件 %s: %s。"},
    {"file_not_regular", "它不是普通文件"},
    {"file_owned_by_other", "它属于其他用户"},
    {"file_writable_by_others", "其所属组或其他用户可以修改它"},
    {"err_settings_unreadable", "无法读取 %s，保持不变: %s"},
    {"warn_param_file_replaced", "警告: %s 已不再是本次运行写入的参数文件；保留在原处"},
    {"warn_log_file_write", "警告: 无法写入日志文件 %s: %s。本次运行的日志不完整。"},
    {"warn_deprecated_option", "警告：“%s”已不推荐使用，且不起作用。\n"},
};

}  // namespace

// Wraps the array for use outside the unnamed namespace, where entries itself can't be named by
// other source files. A const object at namespace scope has internal linkage unless an extern
// declaration is already visible, so sharing this name across files depends on such a declaration
// coming before this line. The array has static storage duration, so pointers to its rows stay
// valid for the whole run. No row count is written here, and the array takes its size from its
// initializer.
const MessageTable zh_CN_general_texts = ZIRADIZI_MESSAGE_TABLE(entries);
