// Japanese general texts, in the order of the English general texts.
#include "translations/tables.h"

namespace {

// Holds the Japanese wording of everything the installer says in normal operation: the
// command-line help, progress and status lines, the pages and prompts of the text wizard, and
// warnings that do not belong to the error table. Like the error texts, it is a constant array of
// key and text pairs, wrapped by the table object at the end of the file. The help page is cut
// into usage10, usage20 and usage30, each ending in a blank line so that the next piece starts as
// a new paragraph. Wizard entries mostly share a page prefix, with separate header, body and
// bottom texts.
constexpr MessageEntry entries[] = {
    {"Ziradizi", "Holvantis 製品インストーラ"},
    {"usage10",
     "使用状況: zedeviduv_ozozirovi [OPTIONS]\n"
     "\n"
     "製品と OS のアップデートソース:\n"
     "--source <.inf3 ファイルへの URL または絶対パス>\n"
     "Holvantis アップデートサーバの代わりに、指定したミラーまたは .inf3 ファイルから\n"
     "製品と OS のアップデートを取得します\n"
     "例:\n"
     "--source http://mirror.example.com/holvantis/\n"
     "--source /mnt/cdrom/products.inf3\n"
     "\n"
     "--disable-tarvo-sys-updates\n"
     "製品ビルドに同梱されている OS のアップデートを使用しません\n"
     "\n"
     "--add-source <タイプ,優先度,URL[,ユーザ名,パスワードのある環境変数]>\n"
     "パッケージのソースを追加します。サポートされているタイプ:\n"
     "repodata, directory.\n"
     "優先度は 1（最低）から 999（最高）までの数字です。パスワードは指定した\n"
     "環境変数から読み込まれます。このオプションは繰り返し指定できます。\n"
     "例:\n"
     "--add-source repodata,500,http://repo.example.com/updates/\n"
     "\n"
     "Proxy サーバオプション:\n"
     "--proxy-host <host> プロキシサーバのホスト名または IP アドレス\n"
     "\n"
     "--proxy-port <ポート> プロキシサーバのポート\n"
     "\n"
     "--proxy-user <ユーザ> プロキシサーバのユーザ名\n"
     "\n"
     "--proxy-password <password> プロキシサーバのパスワード\n"
     "例:\n"
     "--proxy-host proxy.example.com --proxy-port 3128\n"
     "\n"
     "製品バージョンの選択:\n"
     "--select-product-id <product id>\n"
     "この後のリリースオプションとコンポーネントオプションが適用される製品を選択します\n"
     "\n"
     "--select-release-id <release id>\n"
     "指定した ID の製品バージョンを選択します\n"
     "\n"
     "--select-release-latest\n"
     "ご使用の OS で入手可能な最新の製品バージョンを選択します\n"
     "\n"
     "--select-release-current\n"
     "インストール済みの製品バージョンを選択します\n"
     "\n"
     "--show-all-releases アップデートソースにある全ての製品バージョンを表示します\n"
     "\n"
     "--show-releases このシステムで入手可能な製品バージョンを表示します\n"
     "\n"
     "--show-os-list 選択した製品バージョンがサポートする OS を表示します\n"
     "\n"
     "--check-updates 選択した製品のインストール済みバージョンに対してアップデートが入手可能かどうか\n"
     "確認します\n"
     "例:\n"
     "zedeviduv_ozozirovi --select-product-id lorvex --check-updates\n"
     "\n"
     "コンポーネント選択のオプション:\n"
     "--show-installation-types\n"
     "選択した製品バージョンのインストールタイプを表示します\n"
     "\n"
     "--installation-type <タイプ名>\n"
     "指定したインストールタイプのコンポーネントをインストールします\n"
     "（まだインストールされていない製品の場合のみ）\n"
     "\n"
     "--show-components 選択した製品バージョンのコンポーネントとそのステータスを表示します\n"
     "\n"
     "--show-options --show-components と共に使用すると、コンポーネントの設定も表示します\n"
     "\n"
     "--install-everything 選択した製品バージョンの全てのコンポーネントをインストールします\n"
     "\n"
     "--install-component <コンポーネント ID>\n"
     "指定したコンポーネントをインストールします。複数のコンポーネントをインストールするには、\n"
     "このオプションを繰り返して下さい\n"
     "\n"
     "--upgrade-installed-components\n"
     "Upgrade all installed components of the selected\n"
     "product version\n"
     "\n"
     "--set-option <引数> 選択した製品のコンポーネントの設定を指定します。<引数> は name=value の形式です\n"
     "\n"
     "製品、リリース、コンポーネントのオプションは、以下の順序で指定する必要があります:\n"
     "--select-product-id <PROD_ID> \\\n"
     "--select-release-(id|latest|current) \\\n"
     "--install-component または --install-everything または --upgrade-installed-components\n"
     "\n"
     "インストーラオプション:\n"
     "--target <dir> ダウンロードしたファイルのディレクトリ（デフォルトではホームディレクトリの holvantis）\n"
     "\n"
     "--show-additional-source-types\n"
     "この OS で使用できる追加パッケージソースのタイプを表示します\n"
     "\n"
     "--show-additional-sources\n"
     "コンフィグレーションファイルとコマンドラインで指定した追加パッケージソースを表示します\n"
     "\n"
     "--show-packages 選択したコンポーネントのインストールによってインストール、アップグレード、\n"
     "削除されるパッケージを表示し、何もインストールしません\n"
     "\n"
     "--no-space-check ディスク容量が少ない場合でもパッケージをインストールします\n"
     "\n"
     "--disable-major-updates\n"
     "バッチモードで製品のメジャーアップデートをインストールしません。\n"
     "\n"
     "--mirror-os <ID> --select-release-id で選択したリリースを、OS <ID> 用に宛先ディレクトリに\n"
     "ダウンロードして、ローカルミラーを設定します。繰り返し指定できます。\n"
     "ミラーリングは廃止予定です。\n"
     "\n"},
    {"usage20",
     " --install-system-only\n"
     "製品が必要とするシステムパッケージだけをインストールします\n"
     "（サーバを製品用に準備する場合に必要になることがあります）\n"
     "\n"},
    {"usage30",
     " --use-existing-ports FreeBSD 固有のオプションです。インストール済みのポートコレクションを\n"
     "そのまま使用します（現在は常にそのように動作します）\n"
     "\n"
     "以下のパッケージの選択とインストールのオプションは、\n"
     "内容を理解している場合にのみ使用して下さい:\n"
     "--upgrade-system-packages\n"
     "インストール済みの OS パッケージのアップグレードをインストーラに許可します\n"
     "\n"
     "--allow-kernel-install\n"
     "カーネルパッケージのインストールを許可します\n"
     "注記: このオプションを指定しない場合、インストーラはカーネルパッケージのインストールを拒否します。\n"
     "\n"
     "--reinstall-patch 選択した製品のパッチを再インストールします\n"
     "\n"
     "--skip-patch パッチをインストールしません。--reinstall-patch と同時に使用することはできません\n"
     "\n"
     "--skip-cleanup インストール後も、パッケージマネージャを製品ソース用に設定したままにします\n"
     "\n"
     "他のソフトウェアとの連携のオプション:\n"
     "--enable-xml-output レポートを XML ドキュメントとして出力します。\n"
     "終了コード: 成功時は 0、失敗時は 1。このオプションを指定すると、終了コードは 0 になり、\n"
     "ドキュメントのステータス属性が結果を示します。\n"
     "ただし次の 2 つは 1 で終了します: レポートを出力できない --service-mode と、\n"
     "その --service-mode の実行が待つのをやめた ウェブインターフェース。\n"
     "\n"
     "--query-status インストーラの別のインスタンスが実行されているかどうかを示します\n"
     "\n"
     "--no-daemon --enable-xml-output と共に使用すると、バックグラウンドプロセスではなく\n"
     "フォアグラウンドでインストールします\n"
     "\n"
     "FreeBSD 固有のオプション:\n"
     "--cvsup-host <ホスト名>\n"
     "ポートコレクションのアップデート元の CVSup サーバ。\n"
     "互換性のために残されています。この値は使用されません。\n"
     "\n"
     "OS 検出結果の上書き:\n"
     "--override-os-name <引数> <引数> を OS 名として使用します\n"
     "\n"
     "--override-os-vendor <引数> <引数> を OS ベンダーとして使用します（例: CentOS）\n"
     "\n"
     "--override-os-version <引数> <引数> を OS バージョンとして使用します\n"
     "\n"
     "--override-os-arch <引数> <引数> をプロセッサアーキテクチャとして使用します（例: x86_64）\n"
     "\n"
     "--override-environment <引数> <引数> をシステムの環境として使用します\n"
     "（「dedicated」「zb」「vserver」のいずれかになります）\n"
     "\n"
     "対話型ユーザインターフェースのオプション:\n"
     "--console-interface テキストウィザードを実行します（デフォルト）\n"
     "\n"
     "--no-clear ウィザードのページ間で画面をクリアしません\n"
     "\n"
     "--web-interface ウェブインターフェースを実行します\n"
     "\n"
     "--ssl-cert <file.pem> ウェブインターフェースの証明書。指定しない場合は自己署名証明書が作成されます\n"
     "\n"
     "--without-ssl SSL なしでウェブインターフェースを実行します\n"
     "\n"
     "--with-ssl SSL ありでウェブインターフェースを実行します（デフォルト）\n"
     "\n"
     "--disable-browser ウェブインターフェースでウェブブラウザを開きません\n"
     "\n"
     "--service-mode[=<arg>] ウェブインターフェースをバックグラウンドで開始し、ログイン用のシークレットを\n"
     "表示します。<引数> は最初に表示するページです: 'update' または 'components'\n"
     "\n"
     "--set-user-interaction-mode <引数> インターフェースを選択します: テキストウィザードには 'textUI'、\n"
     "ウェブインターフェースには 'webUI'\n"
     "\n"
     "一般オプション:\n"
     "--notify-email <メール> インストーラの終了時に、このメールアドレスに通知を送信します\n"
     "\n"
     "--truncate-log 書き込む前にログファイルをクリアします\n"
     "\n"
     "--separate-logs 実行ごとに日付付きの別のログファイルに書き込みます\n"
     "\n"
     "--debug デバッグ情報をログファイルに書き込みます\n"
     "\n"
     "--disable-self-upgrade インストーラを新しいバージョンで置き換えません\n"
     "\n"
     "--version インストーラの名前とバージョンを表示します\n"
     "\n"
     "--print-version-of-this-binary インストーラのバージョン番号だけを表示します\n"
     "\n"
     "--usage,\n"
     "--help このヘルプページを表示します\n"
     "\n"},
    {"download_file", "ファイルのダウンロード中: "},
    {"download_completed", "完了しました。"},
    {"download_done", "完了しました。"},
    {"progress_stage_init", "Holvantis 製品インストーラが開始しました"},
    {"progress_stage_prep", "システムを準備しています"},
    {"progress_stage_resolv", "パッケージを解決しています"},
    {"progress_stage_download", "パッケージをダウンロードしています"},
    {"process_update_yum", "Yum ユーティリティをアップデートしています..."},
    {"process_clean_space", "一時ファイルを削除しています..."},
    {"process_install_patches", "パッチをインストールしています..."},
    {"process_patches_installed", "パッチは正常にインストールされました。"},
    {"process_done", "完了"},
    {"process_failed", "失敗しました"},
    {"process_collecting_error_details", "エラーの詳細をログファイルに収集しています..."},
    {"process_apt_get_update", "Debian APT パッケージインデックスファイルを同期しています..."},
    {"process_configure_zypper_sources", "zypper ソースを設定しています..."},
    {"process_restore_zypper_sources", "zypper ソースを復元しています..."},
    {"question_continue", "続行しますか?"},
    {"yesno_bottom",
     "Y) はい; N) いいえ\n"
     "「はい」なら Y、「いいえ」なら N を入力して下さい: "},
    {"strong_yesno_bottom", "Yes または No のいずれかを入力して下さい:\n"},
    {"message_press_enter", "（ENTER キーを押して続行）"},
    {"select_item_number", "選択するアイテムの番号を入力して下さい: "},
    {"retype_password", "パスワードを再入力して下さい: "},
    {"check_system_packages", "インストール済みパッケージの確認中... "},
    {"read_system_packages", "インストール済みパッケージの情報を読み込んでいます..."},
    {"hostname_check_failed",
     "警告： ホスト名の確認に失敗しました。 ネットワークアドレス変換 (NAT) を使用する場合を除き、\n"
     "ホスト名はサーバの正しい IP アドレスに解決される必要があります。\n"
     "続行すると、製品が正しくインストールされない可能性があります。\n"
     "インストールを続行しますか?"},
    {"ignored_hostname_chk",
     "警告： ホスト名の確認に失敗しました。\n"
     "%s\n"
     "ネットワークアドレス変換 (NAT) を使用する場合を除き、ホスト名はサーバの正しい IP アドレスに\n"
     "解決される必要があります。\n"
     "インストーラはホスト名の確認を省略してインストールを続行しますが、\n"
     "製品が正しくインストールされない可能性があります。\n"},
    {"status_not_locked", "Holvantis 製品インストーラは実行されていません。"},
    {"status_locked_by_another", "アップデートオペレーションは別のアップデートプロセスによってロックされています。"},
    {"status_daemon_launched", "Holvantis 製品インストーラのデーモンを起動しました。"},
    {"status_secret_lifetime", "シークレットの有効期間は %s 分です。"},
    {"status_not_shared", "この実行の進行状況は共有されません。この実行が起動したステータスサーバーだけがそれを報告し、--query-status は利用できないと応答します。"},
    {"status_unavailable", "インストールの進行状況は利用できません。共有ステータスセグメントを作成することも開くこともできません（%s）。"},
    {"status_busy", "Holvantis 製品インストーラの別のインスタンスが既に実行されています。"},
    {"error_sys_stable", "一部のパッケージがインストールされませんでした。"},
    {"error_sys_unsure",
     "警告！ 一部のパッケージがインストールされませんでした。\n"
     "システムサービスが動作するかどうか確認して下さい。"},
    {"error_sys_broken", "注意！ ソフトウェアが動作しない可能性があります。"},
    {"error_rep_again", "後でもう一度パッケージのインストールを試みて下さい。"},
    {"error_supp_none", "この問題を解決してから、もう一度パッケージのインストールを試みて下さい。"},
    {"error_supp_maybe",
     "この問題を解決してから、もう一度パッケージのインストールを試みて下さい。\n"
     "ご自身で問題を解決できない場合は、製品の技術サポートにお問い合わせ下さい。"},
    {"error_supp_need", "製品の技術サポートにお問い合わせ下さい。"},
    {"error_supp_contacts",
     "以下の方法で技術サポートにお問い合わせいただけます:\n"
     "\n"},
    {"error_supp_contacts_form",
     "- 以下のオンラインフォームからリクエストを送信します\n"
     "%s\n"
     "\n"},
    {"error_supp_contacts_email",
     "- 以下にメールメッセージを送信します\n"
     "%s\n"
     "\n"},
    {"error_supp_contacts_phone",
     "- 以下に電話します\n"
     "%s\n"
     "\n"},
    {"wizard_current_settings", "現在の設定:"},
    {"wizard_listed_only", "一覧にある文字のいずれかを入力して下さい。"},
    {"wizard_no_item_num", "この番号のアイテムはありません。"},
    {"wizard_no_such_file", "指定したファイルまたはディレクトリは存在しません。"},
    {"wizard_invalid_input",
     "アイテムを選択または選択解除するには、該当する番号を入力して下さい。\n"
     "アクションを実行するには、該当する文字を入力して下さい。\n"
     "番号または文字を入力して下さい: "},
    {"releases_reporter_no_updates", "アップデートはありません。インストール済みコンポーネントは最新バージョンです"},
    {"releases_reporter_list_empty", "適切な製品バージョンがありません"},
    {"components_allready_installed",
     "最新バージョンの製品と選択した全てのコンポーネントが既に\n"
     "インストールされています。インストールは中止されます。"},
    {"kernel_in_install_list", "以下のシステムカーネルパッケージがインストールされます:\n"},
    {"kernel_update_question",
     "新しいシステムカーネルは、サーバの再起動後に有効になります。\n"
     "新しいシステムカーネルをインストールしますか?"},
    {"system_native_pkg_managers_disabled",
     "インストール中の製品では、ネイティブパッケージマネージャ（yum や zypper）の使用は\n"
     "サポートされていません。\n"},
    {"added_comps_by_deps", "選択したコンポーネントが必要とするため、以下のコンポーネントがインストールされます:"},
    {"new_build_avail", "警告： 新しい製品ビルドがサーバで入手可能です。"},
    {"major_updates_skipped",
     "入手可能なアップデートはメジャーアップデートであり、非対話モードでのメジャー\n"
     "アップデートのインストールは --disable-major-updates オプションで無効になっているため、\n"
     "インストールされませんでした。\n"},
    {"mirroring_mode_is_deprecated",
     "注記: ミラーリングモードは廃止予定であり、Holvantis 製品インストーラの今後のバージョンで\n"
     "削除される可能性があります。 rsync ユーティリティでミラーを設定する方法については、\n"
     "以下のナレッジベースの記事を参照して下さい\n"
     "http://www.holvantis.example/kb/article/9323\n"},
    {"warn_apt_cdrom_in_source",
     "警告： APT ソース一覧に CD/DVD ソースが検出されました。\n"
     "APT が CD/DVD から何かをインストールしようとすると、Holvantis 製品インストーラが応答しなくなる可能性があります。"},
    {"hello_page_hdr", "Holvantis インストールおよびアップグレードウィザードへようこそ！"},
    {"hello_page_body1",
     "Tarvo(tm) ソフトウェアは、UNIX および Linux ベースのウェブサーバの設定と管理を簡単にします。\n"
     "Tarvo(tm) の力をご体験下さい。"},
    {"hello_page_body2",
     "インストールまたはアップグレードを開始するには、N を押してから Enter を押して下さい。\n"
     "インストーラを終了するには、Q を押してから Enter を押して下さい。"},
    {"hello_page_body3",
     "------ 重要 ------\n"
     "\n"
     "* Holvantis 製品をインストールまたはアップグレードする前に、必ずデータを\n"
     "バックアップして下さい。\n"
     "\n"
     "* 一つ以上の製品の新規インストールは、OS とそのネットワーク機能だけが\n"
     "インストールされたクリーンなサーバで実行する必要があります。\n"
     "\n"
     "* これらの推奨事項を無視したことによるデータの損失や損害について、\n"
     "Holvantis は一切の責任を負いません。\n"
     "\n"
     "* このウィザードを使用することにより、以下で公開されている利用規約\n"
     "http://www.holvantis.example/en/company/terms/\n"
     "およびパネルのエンドユーザライセンス契約に同意したものとみなされます。"},
    {"hello_page_bottom",
     "N) 次のページ; Q) インストールのキャンセル\n"
     "アクションを選択して下さい [N]: "},
    {"source_page_hdr", "アップデートソース"},
    {"source_page_body",
     "製品パッケージとシステムパッケージの取得元と、ダウンロードしたパッケージを格納する\n"
     "ディレクトリを指定して下さい。パッケージの取得元は以下のいずれかです:\n"
     " - Holvantis の公式アップデートサーバ\n"
     " - ローカルメディア（CD/DVD、または製品の .inf3 ファイルのあるディレクトリ）\n"
     " - アップデートサーバのミラーなど、他のネットワークサイト"},
    {"source_product_source", " 製品のインストール元: "},
    {"source_system_source", " システムパッケージのインストール元: "},
    {"source_target_dir", " ダウンロードしたファイルの格納先: "},
    {"source_from_tarvo", "Holvantis サーバ"},
    {"source_from_network", "他のネットワークサイト"},
    {"source_from_local", "ローカルメディア"},
    {"source_page_bottom",
     "N) 次のページ; P) 戻る; Q) インストールのキャンセル\n"
     "S) ソースの変更; T) 宛先ディレクトリの変更;\n"
     "アクションを選択して ENTER キーを押して下さい [N]: "},
    {"source_select_source",
     "製品配布パッケージの場所を指定して下さい:\n"
     "(1) ローカルメディア, (2) Holvantis の公式アップデートサーバ, (3) 他のサーバ: "},
    {"source_enter_path", ".inf3 ファイルへの絶対パスを指定して下さい"},
    {"source_enter_url", "サーバの URL を入力して下さい（空の文字列は公式アップデートサーバを意味します）"},
    {"source_enter_target", "ダウンロードしたファイルを格納するディレクトリを入力して下さい"},
    {"proxy_page_hdr", "HTTP プロキシの設定"},
    {"proxy_page_body",
     "ファイアウォールの内側にあり、インターネットへのアクセスに HTTP プロキシサーバを使用している場合は、\n"
     "プロキシサーバを指定して下さい。プロキシサーバで認証が必要な場合は、［認証を使用する］を選択して、\n"
     "ユーザ名とパスワードを入力して下さい"},
    {"proxy_no_proxy", " プロキシを使用しない"},
    {"proxy_page_bottom",
     "N) 次のページ; P) 戻る; Q) インストールのキャンセル;\n"
     "S) プロキシサーバの選択; A) 認証を使用する;\n"
     "必要なアクションを選択して下さい [N]: "},
    {"proxy_enter_host", "プロキシのホスト名を入力して下さい（空の文字列はプロキシを使用しないことを意味します）"},
    {"proxy_enter_port", "プロキシのポートを入力して下さい"},
    {"proxy_enter_username", "ユーザ名を入力して下さい（空の文字列は認証が不要であることを意味します）"},
    {"proxy_enter_password", "パスワードを入力して下さい"},
    {"proxy_proxy_host", " 使用するプロキシのホスト:ポート: "},
    {"proxy_no_auth", " プロキシ認証なし"},
    {"proxy_auth", " プロキシで認証に使用するユーザ: "},
    {"releases_page_hdr", "製品バージョン"},
    {"releases_page_body", "インストールまたはアップグレードする製品とそのバージョンを選択して下さい:"},
    {"releases_page_bottom",
     "N) 次のページへ進む; P) 前のページに戻る; Q) インストールのキャンセル\n"
     "バージョンを選択するには、該当する番号を入力して下さい;\n"
     "アクションを選択して下さい [N]: "},
    {"releases_no_avail",
     "ご使用の OS\n"
     "「%s」\n"
     "はサポートされていないため、インストールは中止されます。\n"
     "\n"
     "サポートされている OS の一覧は以下で入手可能です\n"
     "http://www.holvantis.example/jp/products/tarvo/reqs/."},
    {"releases_no_selected", "製品バージョンを少なくとも一つ選択する必要があります。"},
    {"releases_upgrade_request1", "製品バージョン "},
    {"releases_upgrade_request2",
     " がインストール済みです。\n"
     "アップグレードしますか?"},
    {"insttypes_page_hdr", "インストールタイプ"},
    {"insttypes_page_hdr1", "%s のインストールタイプを選択します"},
    {"insttypes_page_body",
     "インストールタイプとは、製品コンポーネントの定義済みのセットです。全てのコンポーネントを\n"
     "インストールするには「Full」を、コンポーネントを自分で選択するには「Custom」を選択して下さい。"},
    {"insttypes_page_bottom",
     "N) 選択したタイプでインストールを続行; P) 前のページに戻る; Q) インストールのキャンセル;\n"
     "L) インストール対象のコンポーネントの表示または変更;\n"
     "インストールタイプを選択するか別の製品を選択するには、該当する番号を入力して下さい;\n"
     "アクションを選択して下さい [N]: "},
    {"ports_dont_touch",
     "以下の理由により、この製品バージョンに同梱されているポートスナップショットの\n"
     "使用をお勧めします: このスナップショット用にはコンパイル済みのシステムバイナリパッケージが\n"
     "入手可能であり、製品のインストール時間が短縮されます;\n"
     "製品はこのスナップショットでテストされており、他のポートスナップショットでの\n"
     "製品の正常な動作は保証されません。\n"
     "\n"
     "それでもインストール済みのポートを使用しますか?"},
    {"components_page_hdr", "プライマリコンポーネント一覧"},
    {"components_page_hdr1", "製品コンポーネント: "},
    {"components_page_body1",
     "以下の製品がインストール対象として選択されています。製品のコンポーネントを表示または\n"
     "変更するには、該当する番号を入力して下さい。"},
    {"components_page_body2", "インストールする %s のコンポーネントを選択して下さい:"},
    {"components_page_body3", "インストールするこのグループのコンポーネントを選択して下さい:"},
    {"components_page_num_selected", "%s 個のコンポーネントを %s 個の中から選択しました"},
    {"components_page_bottom_head_main",
     "N) 次のページ; P) 戻る; Q) インストールのキャンセル;\n"
     "A) 全て選択; D) 全て選択解除;\n"},
    {"components_page_bottom_head_group",
     "A) 全て選択; D) 全て選択解除;\n"
     "(L) プライマリコンポーネント一覧に戻る, (Q) インストールのキャンセル\n"},
    {"components_page_bottom_toggle_components", "コンポーネントを選択または選択解除するには、該当する番号を入力して下さい;\n"},
    {"components_page_bottom_toggle_groups", "コンポーネントを選択または選択解除するか、グループを開くには、該当する番号を入力して下さい;\n"},
    {"components_page_bottom_bottom_main", "実行するアクション [N] の数字または文字を入力して下さい: "},
    {"components_page_bottom_bottom_group", "実行するアクション [L] の数字または文字を入力して下さい: "},
    {"components_need_also", "選択したコンポーネントには以下のコンポーネントが必要です:"},
    {"components_uncheck_also", "以下の選択済みコンポーネントには、選択解除したコンポーネントが必要です:"},
    {"components_select_them", "これらを選択しますか?"},
    {"components_deselect_them", "これらを選択解除しますか?"},
    {"components_atleast_one", "コンポーネントを少なくとも一つ選択する必要があります。"},
    {"need_also_message", "選択したコンポーネントには以下のコンポーネントも必要であり、これらもインストールされます: "},
    {"options_page_hdr", "コンポーネントパラメータの説明"},
    {"options_page_body1", " 個のインストール対象コンポーネントで、特定のパラメータを指定する必要があります。\n"},
    {"options_page_body2",
     "%s のコンポーネントのパラメータはまだ定義されていません。\n"
     "\n"},
    {"options_page_body3", "これらのコンポーネントには、パラメータが定義済みのものがまだ一つもありません。\n"},
    {"options_page_body4", "これらのコンポーネントの必須パラメータは全て定義済みです。\n"},
    {"options_page_body5",
     "\n"
     "コンポーネント「%s」の必須パラメータは全て定義されました。\n"
     "\n"
     "R) 入力したばかりの値の変更; N) 次に進む\n"
     "アクションを選択して下さい [N]: "},
    {"options_page_body7", "アイテムを選択するには番号を入力して下さい [%s]: "},
    {"options_page_bottom",
     "N) パラメータの指定を開始;\n"
     "L) プライマリコンポーネント一覧に戻る, Q) インストールのキャンセル\n"
     "アクションを選択して下さい [N]: "},
    {"options_page_bottom2",
     "N) 全てのコンポーネントのパラメータの指定を開始;\n"
     "U) 未定義のパラメータのみ指定;\n"
     "L) プライマリコンポーネント一覧に戻る, Q) インストールのキャンセル\n"
     "アクションを選択して下さい [N]: "},
    {"options_page_bottom3",
     "R) 全てのコンポーネントのパラメータを再定義;\n"
     "N) パラメータの指定を省略;\n"
     "L) プライマリコンポーネント一覧に戻る, Q) インストールのキャンセル\n"
     "アクションを選択して下さい [N]: "},
    {"packages_page_hdr", "インストールするパッケージ"},
    {"packages_page_body1", "製品の正常な動作に必要であり、システムに見つからなかったパッケージが "},
    {"packages_page_body2", " 個あります。\n"},
    {"packages_page_body3", "製品をインストールするためにアップグレードが必要なパッケージが "},
    {"packages_page_body4", " 個あります。\n"},
    {"packages_page_body5", "インストールするパッケージに置き換えられるため削除されるパッケージが "},
    {"packages_page_body6", " 個あります。\n"},
    {"packages_install_kernel",
     "警告： 新しいシステムカーネルがインストールされます。新しいカーネルを有効にするには、\n"
     "その後でサーバを再起動する必要があります。"},
    {"packages_page_bottom",
     "N) パッケージのインストールを開始; S) パッケージ一覧の表示;\n"
     "L) プライマリコンポーネント一覧に戻る; Q) インストールのキャンセル\n"
     "アクションを選択して下さい [N]: "},
    {"packages_no_reqpackages", "選択したコンポーネントのインストールに追加のパッケージは必要ありません。"},
    {"diskspace_page_hdr", "ディスク容量の確認"},
    {"diskspace_page_bottom",
     "N) 次のページ; P) 戻る; Q) インストールのキャンセル\n"
     "アクションを選択して下さい [N]: "},
    {"install_start", "パッケージのインストールを開始しています"},
    {"install_remove", "パッケージを削除しています: "},
    {"install_install_package", "パッケージをインストールしています: "},
    {"install_install_port", "ポートをインストールしています: "},
    {"install_upgrade_port", "ポートをアップグレードしています: "},
    {"install_ok", "パッケージは正常にインストールされました。"},
    {"install_error", "インストール中にいくつかのエラーが発生しました。"},
    {"install_again",
     "注記: Holvantis Products Installer がパッケージをインストールしている間に、新しい製品ビルドがリリースされました。\n"
     "インストールしますか?"},
    {"checking_comps_status", "インストール済みの製品コンポーネントを検出しています。"},
    {"checking_deps", "パッケージの依存性が解決されているかどうか確認しています。"},
    {"installling_pkgs", "パッケージをインストールしています"},
    {"searching_need_pkgs", "インストールが必要なパッケージを特定しています。"},
    {"installing_pkglist", "以下のパッケージをインストールしています:"},
    {"read_dir_pkglist", "パッケージ一覧を読み込んでいるディレクトリ: "},
    {"read_dir_pkginfo", "%s ディレクトリからパッケージの情報を読み込んでいます..."},
    {"freebsd_configurator_remove_packages", "不要なパッケージをシステムから削除しています。"},
    {"prep_ports", "製品のインストールのためにポートを準備しています:"},
    {"install_portupgrade", "portupgrade ユーティリティをインストールしています..."},
    {"deploying_sysports", "FreeBSD ポートアーカイブを展開しています..."},
    {"deploying_prodports", "製品ポートを展開しています..."},
    {"install_cvsup", "cvsup ユーティリティをインストールしています..."},
    {"updating_ports", "cvsup ユーティリティでポートをアップデートしています..."},
    {"downloading_ports_index", "ポートインデックスのダウンロードを試みています..."},
    {"err_downl_ports_index", "警告： ポートインデックスのダウンロードに失敗しました"},
    {"no_ports_index", "ポートインデックスがシステムに見つかりませんでした。"},
    {"gen_ports_index", "ポートインデックスファイルを作成しています。 このオペレーションには 1 時間かかる場合があります"},
    {"err_set_port_options", "警告： 次のポートのオプションを設定できませんでした: "},
    {"err_read_port_options", "警告： 次のポートのデフォルトオプションを読み込めませんでした: "},
    {"indexing_prod_ports", "製品ポートの説明をポートインデックスに追加しています..."},
    {"updating_ports_binindex", "ポートのバイナリインデックスをアップデートしています。"},
    {"err_update_ports_binindex", "警告: バイナリインデックスをアップデートできません。"},
    {"updating_pkg_dbase", "pkgdb ユーティリティでパッケージデータベースをアップデートしています..."},
    {"err_update_pkg_dbase", "警告： パッケージデータベースのアップデートに失敗しました。"},
    {"err_update_binindex", "警告: バイナリインデックスをアップデートできません。"},
    {"err_port_mtime", "次のポートの作成時刻を取得できませんでした: "},
    {"zbagent_using", "Holvantis Containers が検出されました。 ZBAgent への接続を試みています..."},
    {"err_zbagent_connect_rsn", "警告！ ZBAgent に接続できませんでした: "},
    {"err_zbagent_connect", "警告： ZBAgent に接続できませんでした。"},
    {"zbagent_ready", "ZBAgent に正常に接続しました。"},
    {"no_base_kx", "警告： ベースコンポーネントの KX テンプレートがノードに見つかりませんでした。"},
    {"std_tmpl_detected", "警告： コンテナ内に標準テンプレートが見つかったため、KX テンプレートを使用して製品をインストールできません。"},
    {"installing_using_kx", "KX テンプレートを使用して、選択したコンポーネントをインストールしています。"},
    {"zbagent_succeed", "ZBAgent はパッケージを正常にインストールしました。"},
    {"err_zbagent_resp", "警告： ZBAgent から不正な応答を受信しました。"},
    {"reading_node_kxlist", "ノードで入手可能な KX テンプレートの一覧を読み込んでいます..."},
    {"err_read_node_kxlist", "警告： ノードからテンプレートの一覧を読み込めません。"},
    {"reading_vps_kxlist", "コンテナにインストールされているテンプレートの一覧を読み込んでいます。"},
    {"kxlist_to_upgrade", "コンテナ内の以下のテンプレートがアップグレードされます:"},
    {"kxlist_to_install", "以下のテンプレートがコンテナにインストールされます:"},
    {"zbagent_new_packages", "以下の新しいパッケージがコンテナにインストールされます:"},
    {"err_stat_file", "ファイル %s の情報を取得できませんでした: %s"},
    {"err_get_free_space", "警告！ 空きディスク容量を確認できません: "},
    {"err_send_mail", "警告: インストールレポートをメールで送信できませんでした。"},
    {"err_rm_tmpdir", "警告！ 次の一時ディレクトリを削除できませんでした: "},
    {"err_read_prodsinfo", "次のファイルから製品情報を読み込めませんでした: "},
    {"err_set_proxyvar", "警告： 環境変数 http_proxy を設定できませんでした。"},
    {"err_no_packages", "インストールが必要なパッケージを指定していません"},
    {"err_apt_reference",
     "警告： Holvantis 製品インストーラのコンフィグレーションファイルに、APT パッケージリポジトリへの\n"
     "間違った参照があります。このため、このリポジトリはミラーリングされません。"},
    {"err_rc_param", "警告！ Holvantis 製品インストーラの rc コンフィグレーションファイルに不明なパラメータがあります:\n"},
    {"err_chk_md5", "次のファイルのチェックサムを計算できませんでした: "},
    {"err_no_pagers", "警告： 'less' ユーティリティも 'more' ユーティリティも見つかりませんでした。"},
    {"err_dep_from_pkg_unresolved", "%s: 「%s」依存性に適したソリューションが見つかりません。\n"},
    {"err_pkg_downgrade",
     "「%s」パッケージをバージョン %s にダウングレードできません:\n"
     "バージョン %s は現在インストールされています"},
    {"err_pkg_clash", "パッケージ「%s」と「%s」を同時にインストールすることはできません"},
    {"err_pkg_fileconfl", "ファイル「%s」との競合があるため"},
    {"err_pkg_depconfl", "「%s」が「%s」と競合するため。"},
    {"pkg_select_reason", "パッケージ「%s」は以下の依存性のために選択されました:"},
    {"pkg_select_depend", "    「%s」（「%s」から）"},
    {"deps_report_head", "以下がインストール失敗の原因である可能性があります:"},
    {"deps_long_report",
     "他にも問題が発生しました。詳細については、\n"
     "ログファイルを参照して下さい: %s\n"},
    {"user_canceled", "ユーザによって中断されました"},
    {"not_canceled_yet", "バックグラウンドのプロセスを停止できません。タスクは進行中です。"},
    {"goto_webinterface_url",
     "\n"
     "ウェブインターフェースが開始しました。\n"
     "ブラウザで %s に進んで下さい。\n"
     "\n"},
    {"webinterface_exit_by_timeout", " 長時間操作がなかったため、Holvantis 製品インストーラは終了しました。"},
    {"param_value_rejected", "警告： 設定 %s に指定された値は拒否されました。 %s"},
    {"warn_duplicate_component",
     "警告： 製品 %s には '%s' という名前のコンポーネントが複数あります。最初のコンポーネントだけが使用されます。"},
    {"warn_set_option_undeclared",
     "警告： 製品 %s のどのコンポーネントも、--set-option で指定された設定 %s を宣言していません。値は無視されます。"},
    {"warn_file_not_read", "警告： ファイル %s は読み込まれません: %s。"},
    {"file_not_regular", "通常のファイルではありません"},
    {"file_owned_by_other", "別のユーザーが所有しています"},
    {"file_writable_by_others", "グループまたは他のユーザーが変更できます"},
    {"err_settings_unreadable", "%s は読み込めないため、変更されずに残されます: %s"},
    {"warn_param_file_replaced", "警告： %s はこの実行で書き込んだパラメータファイルではなくなっています。そのまま残されます"},
    {"warn_log_file_write", "警告： ログファイル %s に書き込めません: %s。この実行のログは不完全です。"},
    {"warn_deprecated_option", "警告： 「%s」は廃止予定であり、効果はありません。\n"},
};

}  // namespace

// This table has to stay separate from the error table because keys are not unique across the two:
// err_rc_param appears in both with different wording, here as a warning that ends in a line break
// and there as a text that ends in a colon and space. Looking a key up in the wrong table can
// therefore give a plausible but different message instead of a miss. Both files can call their
// array "entries" without a clash, since each array is in an unnamed namespace; the names of the
// table objects are what tell them apart.
const MessageTable ja_JP_general_texts = ZIRADIZI_MESSAGE_TABLE(entries);
