// Japanese error texts, in the order of the English errors texts.
#include "translations/tables.h"

namespace {

// Holds the Japanese wording of the installer's error messages as a constant array that pairs a
// string key with a display text. The texts cover running external commands, file locks,
// dependency solving, repository metadata, downloads, option and rc file parsing, and checks on
// values the user typed. Nothing is computed here: the array is filled at compile time, and the
// table object at the end of the file is built from it. The prefix of a key is no guide to its
// table, since this one also holds keys starting with "param_", and the general texts also hold
// keys starting with "err_".
constexpr MessageEntry entries[] = {
    {"err_csv_no_quote",
     "コンマ区切りの一覧が不正です。\n"
     "空白を含む値を指定する場合は、\n"
     "各値を二重引用符で囲んで下さい。"},
    {"err_bad_component", "コンポーネントの説明にコンポーネント名を指定していません。"},
    {"err_no_debpartver", "DebVersion の &lt;line number&gt; 行で内部エラーが発生しました"},
    {"err_empty_version", "バージョンが指定されていません。Version、91 行のエラーです。"},
    {"err_exec_pipefail", "プロセス間の内部通信用のパイプを作成できませんでした。"},
    {"err_exec_forkfail", "外部コマンドの実行に失敗しました: フォークオペレーションに失敗しました。"},
    {"err_exec_systemfail", "外部コマンドの実行に失敗しました: system() オペレーションに失敗しました。"},
    {"err_exec_pipenoblock", "実行したプロセスのアウトプットの読み込みに失敗しました: パイプをノンブロッキングモードに設定できません。"},
    {"err_exec_pipenoread", "実行したプロセスのアウトプットを読み込めませんでした:"},
    {"err_exec_signal", "システムから処理されない信号を受信したため、実行したプロセスは終了しました。"},
    {"err_exec_cmd_not_found", "外部コマンド %s の実行に失敗しました: コマンドが見つかりません"},
    {"err_empty_output", "%s ユーティリティからデータを受信しませんでした。"},
    {"err_lock_get", "システムエラーのためファイル &lt;file name&gt; のロックに失敗しました"},
    {"err_lock_locked", "Holvantis 製品インストーラは既に実行されています。"},
    {"err_lock_file", "システムエラーのためファイル %s のロックに失敗しました: %s"},
    {"err_lock_shutdown", "ファイル %s のロックを解除できません"},
    {"err_bad_semnum", "ファイルをロックしようとしてエラーが発生しました。Lock、.. 行のエラーです。"},
    {"err_lock_failed", "ファイル %s をロックできません: %s"},
    {"err_unlock_failed", "ファイル %s のロックを解除できません: %s"},
    {"err_lock_test", "ファイル %s がロックされているかどうか確認できません: %s"},
    {"err_non_digit", "数値のフォーマットが正しくありません。"},
    {"err_bad_pkgtag", "Holvantis 製品インストーラのコンフィグレーションファイルにエラーがあります。"},
    {"err_basepkg_noread", "内部エラー: その Package クラスでは readInfo() をサポートしていません"},
    {"err_cache_pkgvers", "パッケージの説明にバージョン番号がありません。"},
    {"err_cache_semicolon", "パッケージの説明のエントリが不正です: 二番目の文字がコロンではありません。"},
    {"err_cache_shortline",
     "パッケージの説明が不正です:\n"
     "行の一つが説明としては短すぎます。"},
    {"err_cache_multitag", "パッケージの説明のエントリが重複しています。"},
    {"err_cache_descend", "パッケージの説明が不正です。"},
    {"err_cache_unexpend", "ファイルが不完全です"},
    {"err_self_upgrade_no_md5sum", "新しい Holvantis インストーラバイナリの MD5 sum をダウンロードできません。"},
    {"err_selfupg_avail_ver_too_low", "ダウンロードしたバージョン %s は、選択した製品のインストールには適していません。"},
    {"err_self_upgrade_no_version", "ダウンロードしたインストーラがバージョンを返しませんでした"},
    {"err_unable_to_satisfy_version",
     "必要なバージョン「%s」がサーバに見つかりませんでした。\n"
     "ダウンロードサイトの設定エラーが原因である可能性があります。"},
    {"err_self_upgrade_failed", "Holvantis 製品インストーラの最新バージョンを取得できません: "},
    {"err_deps_nochance", "パッケージの従属性の問題のため、選択したコンポーネントをインストールできません。"},
    {"err_bad_deps", "パッケージの従属性の問題のため、選択したコンポーネントをインストールできません。"},
    {"err_deps_too_deep", "選択したコンポーネントをインストールできません: パッケージの従属性が複雑すぎて解決できません（試行解決のネストが %s レベルを超えました）。"},
    {"err_deps_too_complex",
     "選択したコンポーネントをインストールできません: パッケージの従属性が複雑すぎて解決できません（パッケージの検査が %s 回を超えました）。"},
    {"err_deps_badpkg", "パッケージ %s がシステムから削除されるまで、インストールを続行できません。"},
    {"err_deps_resolve_build", "パッケージ「%s」をインストールできません。"},
    {"err_deps_install_build",
     "\"%s\" の従属性は\n"
     " \"%s\" パッケージが必要としていますが、解決できませんでした。"},
    {"err_get_port_version",
     "ディレクトリ %s からポートのバージョンを取得できません。\n"
     "ディレクトリが見つかりませんでした。"},
    {"err_port_makefile", "ポート %s に Makefile が見つかりませんでした"},
    {"err_pkg_readinfo", "ポート %s の説明を読み込めません: データアウトプットが予期せず終了しました。"},
    {"err_open_port_makefile", "%s を開けません"},
    {"err_port_mk_options", "ポート %s のオプションファイルに書き込めません:"},
    {"err_port_mk_options_file", "オプションファイル %s を作成できません"},
    {"err_port_bad_option", "予期しないオプション値です: %s"},
    {"err_options_write", "オプションファイル %s への書き込み中にエラーが発生しました"},
    {"err_bad_regexp", "正規表現「%s」をコンパイルできません: %s"},
    {"err_bad_match_arg", "インストーラの内部エラー: テキスト文字列の代わりに NULL 引数が指定されています（Regexp:match()、31 行）。"},
    {"err_regexp_nomem", "正規表現を使用した検索中に、システムのメモリが不足しました。"},
    {"err_bad_subexpr", "関数 getNumSubexpr の呼び出しに失敗しました: この関数は副次式を含む正規表現だけを受け付けます。"},
    {"err_bad_subexpr2", "関数 matchSub の呼び出しに失敗しました: この関数は副次式を含む正規表現だけを受け付けます。"},
    {"err_regexp_nomem2", "正規表現を使用した検索の実行中に、システムのメモリが不足しました。"},
    {"err_bad_submatch", "getMatch 関数の呼び出しに失敗しました: この関数はサブマッチをサポートする正規表現だけを受け付けます。"},
    {"err_badmatch", "getMatch 関数の呼び出しに失敗しました: この関数は副次式をサポートしていません。副次式には matchSub 関数を使用する必要があります。"},
    {"err_rpm_read_config", "RPM ライブラリの初期化に失敗しました。"},
    {"err_deb_info_brief",
     "システムにインストールされているパッケージの情報を取得できません:\n"
     "dpkg-query ユーティリティのアウトプットの読み込みに失敗しました。"},
    {"err_deb_info_apt_cache", "apt リポジトリからパッケージ %s の情報を取得できませんでした。"},
    {"err_pkg_info_brief",
     "システムにインストールされているパッケージの情報を取得できません:\n"
     "pkg_info ユーティリティの実行に失敗しました。"},
    {"err_rpm_info_brief",
     "システムにインストールされているパッケージの情報を取得できません:\n"
     "rpm ユーティリティのアウトプットの読み込みに失敗しました。"},
    {"err_rpm_info_full", "システムにインストールされているパッケージの詳細情報を取得できません:"},
    {"err_rpm_info_full_read",
     "システムにインストールされているパッケージの詳細情報を取得できません:\n"
     "rpm ユーティリティのアウトプットを開けませんでした。"},
    {"err_rpm_info_full_read_done",
     "システムにインストールされているパッケージの詳細情報を取得できません:\n"
     "rpm ユーティリティのアウトプットの読み込みに失敗しました。"},
    {"err_spsepval",
     "行「%s」に構文エラーがあります:\n"
     "値は空白で区切る必要があります。"},
    {"err_unkn_comp_status", "コンポーネントのステータスが不明です。"},
    {"err_pupgr_no_port", "portupgrade ユーティリティのポートが見つかりませんでした。"},
    {"err_no_portbal", "ファイル %s が見つかりませんでした。"},
    {"err_empty_portbal", "ファイル %s は空です。"},
    {"err_bad_ports_url",
     "指定したポートアーカイブの URL が正しくないか、不完全です。\n"
     "次のような URL を指定して下さい: \"ftp://ftp.example.com/pub/FreeBSD/ports/ports.tar.gz\""},
    {"err_tmp_portsdir", "一時ディレクトリの作成に失敗しました。"},
    {"err_unpack_ports", "ポートアーカイブファイル %s の展開に失敗しました:"},
    {"err_unpack_noports", "ポートアーカイブファイル %s に「ports」ディレクトリがありません。"},
    {"err_ports_makefile", "展開したポートアーカイブにファイル %s/Makefile が見つかりません。"},
    {"err_cvsup_create", "cvsup の環境設定ファイル %s をテンプレート %s から作成できませんでした"},
    {"err_backup_mkconf", "ファイル /etc/make.conf のバックアップコピーを作成できません。"},
    {"err_mkconf_tune", "ファイル /etc/make.conf を変更できません。"},
    {"err_mkconf_tmpl_inst", "テンプレート make.conf を %s にインストールできません"},
    {"err_sysrelease", "システムのリリース番号を検出できませんでした。"},
    {"err_sysrelease2", "システムのリリース番号を検出できませんでした。"},
    {"err_sysarch", "システムのアーキテクチャタイプを検出できませんでした。"},
    {"err_pktools_tmpl",
     "pkgtools のコンフィグレーションファイルの作成に失敗しました:\n"
     "テンプレート %s を開けません。"},
    {"err_pkgtools_wrt",
     "pkgtools のコンフィグレーションファイルの作成に失敗しました:\n"
     "ファイル %s に書き込めません。"},
    {"err_pkg_tools_mlt",
     "pkgtools のコンフィグレーションファイルの作成に失敗しました:\n"
     "テンプレート %s に複数の置換があります。"},
    {"err_pktools_nosubst",
     "pkgtools のコンフィグレーションファイルの作成に失敗しました:\n"
     "テンプレート %s に置換がありません。"},
    {"err_pim_install", "ファイル tarvo.install.mk を宛先ディレクトリ %s にコピーできません。"},
    {"err_cvsuping", "cvsup ユーティリティでシステムのポートをアップデートできません"},
    {"err_make_idx", "ポートインデックスファイルの生成に失敗しました。"},
    {"err_portopt_get", "ポート %s のデフォルトのオプション値の取得に失敗しました"},
    {"err_port_idx", "製品ポートの説明をポートインデックスに追加できませんでした:"},
    {"err_inf3_parse",
     "ファイル %s に構文エラーがあります:\n"
     "%s"},
    {"err_inf3_root", "ファイル %s に XML ルートエレメントが見つかりませんでした"},
    {"err_inf3_nonprod",
     "ファイル %s に構文エラーがあります:\n"
     "ルートエレメントの名前が正しくありません。"},
    {"err_inf3_noid", "ルートエレメントの「id」属性がファイル %s に見つかりませんでした"},
    {"err_prod_keypkg", "製品のキーパッケージの一覧がファイル %s に見つかりませんでした"},
    {"err_inf3_norel", "ファイル %s に製品のリリースバージョンの一覧がありません"},
    {"err_inf3_relid", "「id」リリースバージョン属性がファイル %s に見つかりませんでした（%s 中）"},
    {"err_inf3_relname", "「name」リリースバージョン属性がファイル %s に見つかりませんでした（%s 中）"},
    {"err_inf3_relver", "「version」リリースバージョン属性がファイル %s に見つかりませんでした（%s 中）"},
    {"err_inf3_upgalw", "「upgrade_allowed_from」リリースバージョン属性がファイル %s に見つかりませんでした（%s 中）"},
    {"err_inf3_vndr", "「os_vendor」ビルド属性がファイル %s に見つかりませんでした（%s 中）"},
    {"err_inf3_osname", "「os_name」ビルド属性がファイル %s に見つかりませんでした（%s 中）"},
    {"err_inf3_osver", "「os_version」ビルド属性がファイル %s に見つかりませんでした（%s 中）"},
    {"err_inf3_osarch", "「os_arch」ビルド属性がファイル %s に見つかりませんでした（%s 中）"},
    {"err_inf3_bcfg", "「config」ビルド属性がファイル %s に見つかりませんでした（%s 中）"},
    {"err_missing_attr", "属性 %s が見つかりませんでした。"},
    {"err_inf_fname", "「config」ビルド属性が空です。"},
    {"err_config_parse",
     "ファイル %s に構文エラーがあります:\n"
     "%s"},
    {"err_binf3_build", "ファイル %s のルートエレメントの名前が正しくありません"},
    {"err_ports_file", "ポートアーカイブの一覧がファイル %s に見つかりませんでした"},
    {"err_binf3_comps", "製品コンポーネントの一覧がファイル %s に見つかりませんでした"},
    {"err_binf3_compkey", "コンポーネント %s のキーパッケージの一覧が空です。"},
    {"err_binf3_nocomps2", "製品コンポーネントの一覧が空です。"},
    {"err_comp_instalr", "コンポーネント %s は既にインストールされています。"},
    {"err_comp_notavail", "コンポーネント %s は入手できません。"},
    {"err_comp_required",
     "コンポーネント %s を除外できません:\n"
     "必須コンポーネントです。"},
    {"err_no_inst_types", "既にインストールされている製品のインストールタイプは選択できません。"},
    {"err_no_such_inst_type", "製品 %s にはインストールタイプ '%s' がありません。この製品のインストールタイプ:"},
    {"err_no_component_named", "製品 %s には %s という名前のコンポーネントはありません。"},
    {"err_no_component_named_or", " または "},
    {"err_misheaders", "Holvantis 製品インストーラの環境設定ファイル %s と %s に、一致しないパッケージの一覧があります。"},
    {"err_incompatible_products", "製品「%s」と「%s」を同じサーバにインストールすることはできません。"},
    {"err_build_incomp", "インストールしようとしたビルドバージョンは、ご使用の OS に適していません。"},
    {"err_curl_init", "「curl」ライブラリの初期化に失敗しました。"},
    {"err_srcs_empty", "パッケージのダウンロード元を指定していないため、パッケージを取得できません。"},
    {"err_curl_setup", "パッケージのダウンロード用に「curl」ライブラリを設定できませんでした。"},
    {"err_pkg_dwnld",
     "パッケージ %s のダウンロードに失敗しました:\n"
     "%s"},
    {"err_srclist_backup", "ファイル %s のバックアップに失敗しました:"},
    {"err_aptget_update_exec", "apt キャッシュのアップデートに失敗しました。"},
    {"err_apt_source_line", "Holvantis 製品インストーラのコンフィグレーションファイルに、APT パッケージリポジトリへの間違った参照があります: %s"},
    {"err_apt_login",
     "URL %s のログイン情報を APT に渡せません。\n"
     "APT のログインファイルには、空のユーザー名や、ユーザー名またはパスワード中の\n"
     "空白や制御文字は、パーセントエンコードしても記述できません。"},
    {"err_zypper_login",
     "URL %s のログイン情報を zypper に渡せません。\n"
     "zypper の認証情報ファイルには、空のユーザー名や制御文字、ユーザー名またはパスワードの\n"
     "先頭や末尾の空白は、パーセントエンコードしても記述できません。"},
    {"err_misfile", "ファイル %s が見つかりませんでした。"},
    {"err_mk5check", "%s ファイルの MD5 checksum がコンフィグレーションファイルの指定値と一致しません"},
    {"err_sha256check",
     "%s ファイルの SHA-256 チェックサムがコンフィグレーションファイルの指定値と一致しません。"},
    {"err_no_apt", "「apt」ユーティリティがシステムに見つかりませんでした。"},
    {"err_debinstall", "パッケージをインストールしようとしてエラーが発生しました。"},
    {"err_deb_inst_exec", "パッケージのインストールコマンドの実行に失敗しました。"},
    {"err_deb_options", "デフォルトのインストールオプションをパッケージに渡すことができません。"},
    {"err_debconf_exec", "デフォルトのインストールオプションをパッケージに渡すための debconf を実行できません。"},
    {"err_rmhold", "パッケージ %s を削除しないようにシステムに指示しているため、このパッケージを削除できません。"},
    {"err_downgrade",
     "システムに %s パッケージの新しいバージョンがインストールされています。\n"
     "インストールは中止されます。\n"
     " \n"
     "製品をインストールするには、ベンダーのパッケージリポジトリを拡張ソースとして追加する\n"
     "必要があります。 /root/ ディレクトリにファイル .ziradizirc を作成し\n"
     "（既に存在する場合は開き）、以下の行を追加して下さい:\n"
     " \n"
     "ADDITIONAL_SOURCE=\"<type>, <priority>, <url>, <username>, <password>\"\n"
     " \n"
     "ここで <type> は \"repomd\" でなければならず、<priority> は 1 から 999 までの数字\n"
     "（999 が最高の優先度）、<url> はベンダーのパッケージリポジトリのアドレス、\n"
     "<username> と <password> はリポジトリにアクセスするためのユーザ名とパスワードです\n"
     "（どちらも省略可能です）。\n"
     " \n"
     "ファイルを保存してエディタを終了し、もう一度インストーラを実行して下さい。"},
    {"err_hold_replace", "パッケージ %s を置き換えないようにシステムに指示しているため、このパッケージを置き換えできません。"},
    {"err_kernel_depsproblem", "カーネルパッケージをインストールできません。"},
    {"err_inst_rpms_cmd", "パッケージのインストール中にエラーが発生しました。"},
    {"err_inst_rpms_cmd_exec", "パッケージのインストールコマンドの実行に失敗しました。"},
    {"err_inst_msh", "従属性の循環のため、シェルベースのパッケージをインストールできません。"},
    {"err_inst_shpkg", "%s パッケージのインストール中にエラーが発生しました。"},
    {"err_exec_shpkg", "パッケージのインストールコマンドの実行に失敗しました。"},
    {"err_unkn_pkgtype", "Installer、251 行の内部エラー: 不明なパッケージタイプです。"},
    {"err_rpmtrans_pipe",
     "RPM トランザクションを実行できません。\n"
     "パイプの作成に失敗しました: %s"},
    {"err_rpmtrans_fork",
     "RPM トランザクションを実行できません。\n"
     "フォークオペレーションの実行に失敗しました: %s"},
    {"err_rpmtrans_noblock",
     "RPM トランザクションを実行できません。\n"
     "パイプをノンブロッキングモードに切り替えることに失敗しました:\n"
     "%s"},
    {"err_rpmtrans_read",
     "RPM トランザクションの実行中にエラーが発生しました:\n"
     "パイプからの読み込みに失敗しました。"},
    {"err_rpmtrans_sig",
     "RPM トランザクションの実行中にエラーが発生しました:\n"
     "システムから処理されない信号を受信しました。"},
    {"err_rpmtrans_failed", "パッケージのインストール中にエラーが発生しました。"},
    {"err_prep_group",
     "空きディスク容量が不足しているか、パッケージの依存性に問題があるため、\n"
     "要求されたパッケージをインストールできません。"},
    {"err_port_inst", "ポート %s からのパッケージのインストール中にエラーが発生しました。"},
    {"err_port_inst_exec", "ポート %s からパッケージをインストールするコマンドの実行に失敗しました。"},
    {"err_malfrm_src", "拡張ソースの指定が間違っています。"},
    {"err_undef_wmode", "main、348 行の内部エラー: 不明なオペレーションモードです"},
    {"err_rel_notfound",
     "指定したリリースバージョンはサーバにありません。\n"
     "入手可能なリリースバージョンを確認するには、Holvantis 製品インストーラユーティリティを --show-releases オプションで実行して下さい。"},
    {"err_rel_notsupp", "選択したリリースバージョンは、ご使用の OS では入手できません。"},
    {"err_rel_nocurrent", "ID が %s の製品はサーバにインストールされていません"},
    {"err_no_command",
     "コマンドオプションを指定していません。\n"
     "コマンドオプションの一覧を表示するには、Holvantis 製品インストーラユーティリティを --help オプションで実行して下さい。"},
    {"err_kern_inst",
     "インストール対象として選択したパッケージには、OS の新しいカーネルが含まれています。\n"
     "カーネルのインストールを許可するには、Holvantis 製品インストーラユーティリティを --allow-kernel-install オプションで実行して下さい。"},
    {"err_no_space", "%s ディレクトリにパッケージをインストールするためのディスク空き容量が不足しています。"},
    {"err_no_space2", "ファイルをダウンロードできませんでした。ディスク空き容量の不足が原因である可能性があります。\n"},
    {"err_mirr_src",
     "ミラーリングはネットワーク上のアップデートソースからのみ可能です。\n"
     "ローカルのアップデートソースはミラーリングできません。"},
    {"err_build_notfound",
     "入手できない製品ビルドを指定しました。\n"
     "--mirror-os オプションを使用して別のビルドを指定して下さい。"},
    {"err_mirror_distfiles", "distfiles インデックスのダウンロードに失敗しました。"},
    {"err_rcfile_open", "Holvantis 製品インストーラのコンフィグレーションファイル %s を開けません。"},
    {"err_mirror_order",
     "オプションを間違った順序で指定しています。\n"
     "--select-release-id オプションは --mirror-os オプションより前に指定する必要があります。"},
    {"err_unkn_option",
     "不明なオプションを指定しています。\n"
     "オプションの一覧を表示するには、Holvantis 製品インストーラユーティリティを --help オプションで実行して下さい。"},
    {"err_unkn_arg",
     "コマンドラインの解析エラーです。オプションの後に引数を指定できません。\n"
     "最後のオプションの後ろに以下の引数がありました:\n"},
    {"err_option_empty", "オプション %s には値が必要ですが、空の値が指定されました。"},
    {"err_cmd_override",
     "指定したオプションの組み合わせが間違っています。\n"
     "オプション %s と %s を同時に使用することはできません。\n"
     "詳細はインストーラのヘルプページをご参照下さい（Holvantis 製品インストーラを --help オプションで実行して下さい）。"},
    {"err_comp_sel",
     "同時に使用できないオプションを指定しています: --install-everything と --install-component。\n"
     "全てのコンポーネントをインストールするか、選択したコンポーネントだけをインストールするかを決めて、対応するオプションを使用して下さい。"},
    {"err_bool_val",
     "間違った値「%s」をパラメータ「%s」に指定しています。\n"
     "このパラメータで使用できる値は「yes」または「no」だけです。"},
    {"err_rc_syntax", "Holvantis 製品インストーラのコンフィグレーションファイルに構文エラーがあります:"},
    {"err_rc_param", "rc ファイルに不明なパラメータがあります: "},
    {"err_rc_line",
     "「%s」\n"
     "全ての行が「parameter_name=parameter_value」という形式であることが必要です。"},
    {"err_rc_eqsign",
     "「%s」。\n"
     "等記号 (=) が不足しています。\n"
     "全ての行が「parameter_name=parameter_value」という形式であることが必要です。"},
    {"err_rc_value",
     "「%s」 - パラメータ値が不足しています。\n"
     "全ての行が「parameter_name=parameter_value」という形式であることが必要です。"},
    {"err_rc_name_letter", "「%s」 - パラメータ名は英字で始まる必要があります。"},
    {"err_rc_unknown_param", "rc ファイルに不明なパラメータがあります: 「%s」"},
    {"err_bad_src_nargs",
     "拡張ソースの指定が間違っています:\n"
     "三つまたは五つのパラメータを指定する必要があります。"},
    {"err_src_args", "追加ソースの指定が間違っています: '%s'"},
    {"err_url_userinfo_blank",
     "URL %s のユーザー名またはパスワードに\n"
     "空白または制御文字が含まれているため、取得できません。\n"
     "これらの文字はパーセントエンコードで記述してください。"},
    {"err_url_scheme",
     "URL %s のスキームは '%s' のため、取得できません。\n"
     "ダウンロードできるのは http、https、ftp の URL だけです。\n"
     "そのような URL か、ローカルのパスを指定してください。"},
    {"err_src_priority",
     "--add-source オプションを使用した拡張ソースの指定が間違っています:\n"
     "優先度は 1 から 999 までの範囲で指定する必要があります。"},
    {"err_src_xmlblist", "--enable-xml-output オプションと --show-os-list オプションを同時に使用することはできません。"},
    {"err_md5_pre", "ファイル %s の MD5 checksum の計算に失敗しました。"},
    {"err_rpmdb_open", "RPM データベースを開けませんでした。"},
    {"err_pkgopen", "パッケージファイルを開けなかったためパッケージ %s をインストールできませんでした"},
    {"err_pkgread_rpmts", "パッケージヘッダを読み込めなかったためパッケージ %s をインストールできませんでした"},
    {"err_pkg_instadd", "RPM トランザクションにパッケージを追加できなかったためパッケージ %s をインストールできませんでした"},
    {"err_rpmtrans_check",
     "パッケージのインストールに失敗しました:\n"
     "Holvantis 製品インストーラはパッケージの従属性を解決できませんでした。"},
    {"err_rpmtrans_err", "パッケージのインストール中にエラーが発生しました。"},
    {"err_pkgread", "%s パッケージファイルの読み込みに失敗しました。"},
    {"err_ungzip_repodata_primary", "ファイル %s を展開できません"},
    {"err_repodata_badnumber", "ファイル %s の数値のフォーマットが正しくありません（%s）。"},
    {"err_ungzip_repodata_filelist", "ファイル %s を展開できません"},
    {"err_repodata_sync", "repodata の環境設定ファイル %s と %s に、一致しないパッケージの一覧があります。"},
    {"err_repodata_sync2", "repodata の環境設定ファイル %s と %s に、一致しないパッケージの一覧があります。"},
    {"err_repodata_depname",
     "repodata リポジトリ「%s」にエラーがあります。\n"
     "従属性の名前がありません。"},
    {"err_repodata_badcond", "repodata リポジトリ「%s」にエラーがあります: 従属性の説明に不明な条件「%s」があります。"},
    {"err_repodata_checksum", "%s チェックサムがファイル %s について repodata リポジトリ「%s」の指定値と一致しません。"},
    {"err_repodata_cksumtype", "repodata リポジトリ「%s」は、ファイル %s にサポートされていないチェックサムタイプ「%s」を指定しています。"},
    {"err_repodata_nodata", "repodata リポジトリ「%s」のファイル repodata/repomd.xml に %s ファイルの指定がありません。"},
    {"err_syscache_open", "ファイル %s を開けませんでした。"},
    {"err_syscache_read", "ファイル %s からパッケージの説明を読み込めませんでした。"},
    {"err_no_cm", "SourceSysStd、36 行の内部エラー: ComponentManager オブジェクトがありません。"},
    {"err_bad_prodverfile", "製品説明ファイル %s にエラーがあります。"},
    {"err_user_lost", "Ctrl + D キーを押して、セッションを終了しました"},
    {"err_bad_keypackages", "ファイル %s のキーパッケージの一覧の指定が間違っています。"},
    {"err_holdpkgs_list", "Holvantis 製品インストーラのコンフィグレーションファイルで、HOLD_PACKAGES パラメータに間違った値が指定されています。"},
    {"err_pupgr_port_old",
     "システムにあるポートコレクションは古くなっています。\n"
     "このコレクションの portupgrade ユーティリティのバージョンは %s ですが、製品のインストールにはバージョン %s 以降が必要です。"},
    {"err_sysports_install", "システムのポートコレクションのインストールに失敗しました:"},
    {"err_prodports_install", "製品ポートのインストールに失敗しました:"},
    {"err_show_pkglist", "パッケージの一覧を表示できません。"},
    {"err_mkdir", "ディレクトリ %s の作成に失敗しました: %s"},
    {"err_empty_comp", "%s コンポーネントにパッケージがありません。"},
    {"err_rmfile2", "ファイル %s を削除できません: %s"},
    {"err_copy1", "ファイル %s が存在しないため、コピーできません。"},
    {"err_copy2", "ファイル %s をコピーできません。ファイルではなくディレクトリ %s が存在するためです。"},
    {"err_copy3", "ファイル %s を %s にコピーすることができません。その名前のファイルが既に存在するためです。"},
    {"err_opendir", "ディレクトリ %s を開けませんでした: %s"},
    {"err_fileread1", "ファイル %s を開けません: %s"},
    {"err_filewrite1", "ファイル %s を書き込み用に開けませんでした: %s"},
    {"err_fileread2", "ファイル %s の読み込みに失敗しました: %s"},
    {"err_filewrite2", "ファイル %s への書き込みに失敗しました: %s"},
    {"err_mu_link_refused",
     "ファイル %s を変更できません: シンボリックリンク %s は、その指す先を所有していないユーザーが所有しているため、たどりません。"},
    {"err_mu_second_name",
     "ファイル %s を変更できません: %s は複数の名前 (ハードリンク) を持ち、それを含むディレクトリの所有者のものではないため、その所有者、モード、リンク先は信頼されません。"},
    {"err_deb_initobj", "内部エラー: システムコンフィギュレータのタイプに互換性がありません。"},
    {"err_pkginst_up2date", "up2date ユーティリティで必要なパッケージをインストールできませんでした。"},
    {"err_pkginst_up2date_exec", "up2date ユーティリティの実行に失敗しました。"},
    {"err_up2date_configure_failed", "up2date ユーティリティの設定に失敗しました。"},
    {"err_yum_not_found", "Yum ユーティリティがシステムにインストールされていません。"},
    {"err_yum_version_unsupported",
     "サポートしていないバージョンの Yum が検出されました（3.2.22 以上が必要です）。\n"
     "インストールを中止します\n"
     "システムに最新のアップデートをインストールしてから、再度実行して下さい"},
    {"err_pkginst_yum", "Yum ユーティリティで必要なパッケージをインストールできませんでした。"},
    {"err_pkginst_yum_exec", "Yum ユーティリティの実行に失敗しました。"},
    {"err_zypper_not_found", "Zypper ユーティリティがシステムにインストールされていません。"},
    {"err_zypper_version_unsupported",
     "サポートしていないバージョンの Zypper が検出されました（0.11.6 以上が必要です）。\n"
     "インストールを中止します"},
    {"err_addrepo_zypper", "zypper にリポジトリを追加できません"},
    {"err_pkginst_zypper", "Zypper ユーティリティで必要なパッケージをインストールできませんでした。"},
    {"err_pkginst_zypper_exec", "Zypper ユーティリティの実行に失敗しました。"},
    {"err_installation_stopped", "インストールを中止します"},
    {"err_noquote_closed", "引用符で囲まれた値が閉じられていません: 閉じる引用符がありません。"},
    {"err_open_missingdir", "ディレクトリ %s が見つかりませんでした。"},
    {"err_prodpkg_read", "製品パッケージの一覧の読み込みに失敗しました。"},
    {"err_sysconf_init", "内部エラー: 関数の呼び出し順序が不適切です。"},
    {"err_zbag_emptydta", "ZBAgent からの応答が正しくありません。"},
    {"err_zbag_error", "ZBAgent はリクエストの処理に失敗しました。"},
    {"err_zbag_emptysys", "ZBAgent からの応答が正しくありません。"},
    {"err_zbag_sendrq", "ZBAgent へのリクエストの送信に失敗しました: %s"},
    {"err_zbag_recvans", "ZBAgent からの応答の受信に失敗しました: %s"},
    {"err_zbag_parseans", "ZBAgent からの応答が正しくありません。"},
    {"err_zbag_badans", "ZBAgent からの応答が正しくありません。"},
    {"err_zbag_unknans", "ZBAgent からの応答が正しくありません。"},
    {"err_ports_no_template", "コンフィグレーションファイルのテンプレート %s が見つかりません。"},
    {"err_download_mkdir", "ディレクトリ %s を作成できません。"},
    {"err_download_dir_unsafe", "ダウンロードしたファイルのディレクトリ %s は使用できません。%s（所有者： %s）は %s。これを変更できるユーザーは、ダウンロードしたファイルも変更できます。"},
    {"err_download_dir_other_owner", "root でもインストーラを実行しているユーザーでもないユーザーのものです"},
    {"err_download_dir_group_writable", "グループ %s が書き込めます"},
    {"err_download_dir_others_writable", "すべてのユーザーが書き込めます"},
    {"err_chk_exclusive", "Holvantis 製品インストーラの別のコピーが実行されているかどうか確認できません。"},
    {"err_not_root",
     "製品をインストールまたはアップグレードするには、Holvantis 製品インストーラを root として"
     "実行する必要があります。\n"
     "root として再度実行して下さい。"},
    {"err_std_fn_not_match_re", "パッケージファイル名 %s が正しくありません。"},
    {"err_no_pkg_local_src", "ローカルソースからの FreeBSD パッケージのインストールはサポートされていません。"},
    {"err_timezone_not_configured",
     "システムに /etc/localtime ファイルがありません。\n"
     "root として tzsetup を実行し、タイムゾーンを設定して下さい"},
    {"err_file_create", "ファイル %s を作成できません"},
    {"err_param_file_exists",
     "パラメータファイル %s は既に存在し (%s)、この実行で作成されたものではありません: そのまま残され、何もエクスポートされません "
     "(中断された実行が残したものであれば削除してください)"},
    {"err_param_file_exists_reason",
     "既に存在し (%s)、この実行で作成されたものではありません: そのまま残され、"
     "何もエクスポートされません (中断された実行が残したものであれば削除してください"
     ")"},
    {"err_export_symlink", "シンボリックリンク"},
    {"err_export_regular", "ファイル"},
    {"err_export_other", "通常のファイルではありません"},
    {"err_param_file_create", "パラメータファイル %s を作成できません: %s"},
    {"err_ssl_strong_recomended",
     "警告： 第三者による管理者パスワードの傍受を防ぐため、ウェブインストールウィザードには\n"
     "セキュアな接続で接続することをお勧めします。そのためには、次のコマンドを実行して下さい:\n"
     "installer_file_name --web-interface --ssl-cert /root/my_server_cert.pem\n"
     "ここで /root/my_server_cert.pem は、パネルへのセキュアな接続に使用する SSL 証明書ファイルへの\n"
     "パスです。これは認証局が発行した有効な SSL 証明書か、自己署名 SSL 証明書である必要があります。\n"
     "セキュリティ上のリスクを理解した上でセキュアな接続を使用しない場合は、次のコマンドを実行して下さい:\n"
     "installer_file_name --web-interface --without-ssl\n"},
    {"err_not_float_number", "指定した値は数値ではありません。使用できるのは数字と小数点だけです。"},
    {"err_not_email", "name@domain というフォーマットでメールアドレスを指定して下さい（例: admin@example.com）"},
    {"err_not_domain", "サブドメインを含むドメイン名を指定して下さい（例: mail.example.com）"},
    {"err_not_hostname", "ドメイン名または IP アドレスを指定して下さい（例: example.com）"},
    {"err_not_url", "protocol://path というフォーマットで URL を指定して下さい"},
    {"err_passwds_missmatch", "指定したパスワードが一致しません"},
    {"param_path_not_valid", "指定したパスが正しくありません。"},
    {"param_path_not_full", "指定したパスが完全ではありません。完全なパスを指定して下さい。"},
    {"param_path_not_directory", "指定したパスはディレクトリではありません。"},
    {"param_path_contains_invalid_characters", "指定したパスにサポートされていない文字が含まれています。使用できるのはラテン文字だけです。"},
    {"param_path_not_exists", "指定したパスは存在しません。"},
    {"param_password_too_short", "入力したパスワードが短すぎます。 パスワードは %s 文字以上でなければいけません"},
    {"param_password_too_long", "入力したパスワードが長すぎます。パスワードは半角 %s 文字以下でなければいけません"},
    {"param_password_contains_invalid_characters", "入力したパスワードにサポートされていない記号が含まれています。"},
    {"param_password_validation_failed", "不明な理由により、入力したパスワードを検証できませんでした。"},
    {"param_number_out_of_range",
     "値には %s から %s までの数値を指定して下さい。"},
    {"param_number_too_small",
     "値には %s 以上の数値を指定して下さい。"},
    {"param_number_too_large",
     "値には %s 以下の数値を指定して下さい。"},
    {"err_prep_actions_failed",
     "インストールの PREP アクションの実行中にエラーが発生しました（詳細はログを参照して下さい）。インストールはロールバックされました。"},
    {"err_post_actions_failed", "インストールの POST アクションの実行中にエラーが発生しました（詳細はログを参照して下さい）。"},
    {"err_start_remote_monitor_server", "インストールステータスを報告するサーバを開始できません。"},
    {"err_webui_not_started", "ウェブインターフェースを開始できませんでした。"},
    {"err_webui_start_late", "%s 秒以内にウェブサーバの待ち受け開始が報告されませんでした。"},
    {"err_webui_start_ended", "ウェブサーバが待ち受けを開始する前に終了しました。詳細はログを参照して下さい。"},
    {"err_webui_launcher_gone", "ウェブインターフェースを開始した --service-mode の実行は、ウェブサーバが待ち受けを開始する前に待機をやめました。ウェブインターフェースを終了します。"},
    {"err_webui_secret_not_written", "シークレットをすべて出力できませんでした。そのために開始したウェブインターフェースを停止しました。"},
    {"err_set_option_refused",
     "--set-option で設定 %s（製品 %s）に指定された値は拒否されました： %s"},
};

}  // namespace

// The array is passed by name while its full type, including the length deduced from the
// initializer, is still visible, so adding or removing an entry needs no separate count to be
// updated here. The array itself sits in an unnamed namespace and cannot be named from other
// source files; this object is the way to reach it. A const object at namespace scope has internal
// linkage unless an earlier declaration makes it extern, so its name and type must stay in step
// with the declaration other files use.
const MessageTable ja_JP_errors_texts = ZIRADIZI_MESSAGE_TABLE(entries);
