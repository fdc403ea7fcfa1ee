// Italian error texts, in the order of the English error texts.
#include "translations/tables.h"

namespace {

// Supplies the Italian wording for the installer's error and input-validation messages as pairs of
// a fixed key and a text. The pairs sit in a constant array private to this file, and the table
// object defined after it is what carries them out under a language-specific name. Texts hold %s
// slots for values known only at run time, such as a file name or a system error. Some texts are
// whole messages, while others are fragments that end in a colon or begin in mid-sentence and read
// correctly only beside other output.
constexpr MessageEntry entries[] = {
    {"err_csv_no_quote",
     "Lista separata da virgole non valida.\n"
     "Quando si specificano valori che contengono spazi,\n"
     "racchiudere ogni valore tra virgolette doppie."},
    {"err_bad_component", "Non hai specificato il nome del componente nella descrizione di un componente."},
    {"err_no_debpartver", "Si è verificato un errore interno in DebVersion, linea &lt;line number&gt;"},
    {"err_empty_version", "La versione non è specificata. Errore in Version, linea 91."},
    {"err_exec_pipefail", "Impossibile creare le pipe per la comunicazione interna tra i processi."},
    {"err_exec_forkfail",
     "Non è stato possibile eseguire un comando esterno: l'operazione fork non è riuscita."},
    {"err_exec_systemfail",
     "Non è stato possibile eseguire un comando esterno: l'operazione system() non è riuscita."},
    {"err_exec_pipenoblock",
     "Non è stato possibile leggere l'output del processo eseguito: impossibile impostare la pipe in modalità non-blocco."},
    {"err_exec_pipenoread", "Impossibile leggere l'output del processo eseguito:"},
    {"err_exec_signal",
     "Il processo eseguito è stato terminato a causa di un segnale non gestito ricevuto dal sistema."},
    {"err_exec_cmd_not_found",
     "Non è stato possibile eseguire il comando esterno %s: comando non trovato"},
    {"err_empty_output", "Nessun dato ricevuto dall'utility %s."},
    {"err_lock_get",
     "Non è stato possibile bloccare il file &lt;file name&gt; a causa di un errore di sistema."},
    {"err_lock_locked", "L'Installer di Prodotti Holvantis è già in esecuzione."},
    {"err_lock_file", "Non è stato possibile bloccare il file %s a causa di un errore di sistema: %s"},
    {"err_lock_shutdown", "Impossibile sbloccare il file %s"},
    {"err_bad_semnum",
     "Si è verificato un errore durante il tentativo di bloccare un file. Errore in Lock, linea .."},
    {"err_lock_failed", "Impossibile bloccare il file %s: %s"},
    {"err_unlock_failed", "Impossibile sbloccare il file %s: %s"},
    {"err_lock_test", "Impossibile verificare se il file %s è bloccato: %s"},
    {"err_non_digit", "Formato numerico non valido."},
    {"err_bad_pkgtag", "Si è verificato un errore nel file di configurazione dell'Installer di Prodotti Holvantis."},
    {"err_basepkg_noread",
     "Errore interno: il metodo readInfo() non è supportato dalla classe Package"},
    {"err_cache_pkgvers", "Il numero di versione non è presente nella descrizione del pacchetto."},
    {"err_cache_semicolon",
     "Voce non valida nella descrizione del pacchetto: il secondo carattere non è un due punti."},
    {"err_cache_shortline",
     "Descrizione del pacchetto non valida:\n"
     "una delle linee è troppo corta per essere una descrizione."},
    {"err_cache_multitag", "Voci duplicate nella descrizione del pacchetto."},
    {"err_cache_descend", "Descrizione del pacchetto non valida."},
    {"err_cache_unexpend", "Il file è incompleto"},
    {"err_self_upgrade_no_md5sum",
     "Impossibile scaricare la MD5 sum per il nuovo file binario dell'Installer Holvantis."},
    {"err_selfupg_avail_ver_too_low",
     "La versione %s scaricata non è adatta per l'installazione del prodotto selezionato."},
    {"err_self_upgrade_no_version",
     "il programma di installazione scaricato "
     "non ha indicato alcuna versione"},
    {"err_unable_to_satisfy_version",
     "La versione richiesta '%s' non è stata trovata sul server.\n"
     "Questo potrebbe essere dovuto a un errore di configurazione del sito di download."},
    {"err_self_upgrade_failed",
     "Impossibile ottenere l'ultima versione dell'Installer di Prodotti Holvantis: "},
    {"err_deps_nochance",
     "Impossibile installare i componenti selezionati a causa di problemi di dipendenza del pacchetto."},
    {"err_bad_deps",
     "Impossibile installare i componenti selezionati a causa di problemi di dipendenza del pacchetto."},
    {"err_deps_too_deep",
     "Impossibile installare i componenti selezionati: le dipendenze dei pacchetti sono troppo "
     "complesse da risolvere (risoluzioni di prova annidate oltre %s livelli)."},
    {"err_deps_too_complex",
     "Impossibile installare i componenti selezionati: le dipendenze dei pacchetti sono troppo "
     "complesse da risolvere (più di %s esami di pacchetti)."},
    {"err_deps_badpkg",
     "Impossibile proseguire con l'installazione finché il pacchetto %s non viene rimosso dal sistema."},
    {"err_deps_resolve_build", "Impossibile installare il pacchetto \"%s\"."},
    {"err_deps_install_build",
     "Non è stato possibile risolvere la dipendenza per \"%s\" richiesta dal pacchetto \"%s\"."},
    {"err_get_port_version",
     "Impossibile ripristinare la versione della porta dalla directory %s.\n"
     "La directory non è stata trovata."},
    {"err_port_makefile", "Il Makefile non è stato trovato nella porta %s"},
    {"err_pkg_readinfo",
     "Impossibile leggere una descrizione per la porta %s: fine inattesa dell'output dei dati."},
    {"err_open_port_makefile", "Impossibile aprire %s"},
    {"err_port_mk_options", "Impossibile scrivere il file di opzioni per la porta %s:"},
    {"err_port_mk_options_file", "Impossibile creare il file di opzioni %s"},
    {"err_port_bad_option", "Valore di opzione inatteso: %s"},
    {"err_options_write", "Si è verificato un errore durante la scrittura nel file di opzioni %s"},
    {"err_bad_regexp", "Impossibile compilare l'espressione regolare '%s': %s"},
    {"err_bad_match_arg",
     "Errore interno dell'installer: è stato specificato l'argomento NULL invece di una stringa di "
     "testo (Regexp:match(), line 31)."},
    {"err_regexp_nomem",
     "Durante la ricerca con un'espressione regolare, il sistema ha esaurito la memoria."},
    {"err_bad_subexpr",
     "Non è stato possibile chiamare la funzione getNumSubexpr: questa funzione accetta solo "
     "espressioni regolari che contengono espressioni secondarie."},
    {"err_bad_subexpr2",
     "Non è stato possibile chiamare la funzione matchSub: questa funzione accetta solo espressioni "
     "regolari che contengono espressioni secondarie."},
    {"err_regexp_nomem2",
     "Durante l'esecuzione di una ricerca con un'espressione regolare, il sistema ha esaurito la memoria."},
    {"err_bad_submatch",
     "Non è stato possibile chiamare la funzione getMatch: questa funzione accetta solo espressioni "
     "regolari che supportano le sottocorrispondenze."},
    {"err_badmatch",
     "Non è stato possibile chiamare la funzione getMatch: questa funzione non supporta le "
     "espressioni secondarie. Le espressioni secondarie richiedono la funzione matchSub."},
    {"err_rpm_read_config", "Non è stato possibile inizializzare la libreria RPM."},
    {"err_deb_info_brief",
     "Impossibile ripristinare le informazioni sui pacchetti installati nel sistema:\n"
     "non è stato possibile leggere l'output dell'utility dpkg-query."},
    {"err_deb_info_apt_cache",
     "Non è stato possibile ripristinare le informazioni sul pacchetto %s dall'archivio apt."},
    {"err_pkg_info_brief",
     "Impossibile ripristinare le informazioni sui pacchetti installati nel sistema:\n"
     "non è stato possibile eseguire l'utility pkg_info."},
    {"err_rpm_info_brief",
     "Impossibile ripristinare le informazioni sui pacchetti installati nel sistema:\n"
     "non è stato possibile leggere l'output dell'utility rpm."},
    {"err_rpm_info_full",
     "Impossibile ripristinare le informazioni dettagliate sui pacchetti installati nel sistema:"},
    {"err_rpm_info_full_read",
     "Impossibile ripristinare le informazioni dettagliate sui pacchetti installati nel sistema:\n"
     "non è stato possibile aprire l'output dell'utility rpm."},
    {"err_rpm_info_full_read_done",
     "Impossibile ripristinare le informazioni dettagliate sui pacchetti installati nel sistema:\n"
     "non è stato possibile leggere l'output dell'utility rpm."},
    {"err_spsepval",
     "Errore di sintassi nella linea '%s':\n"
     "è necessario separare i valori con spazi."},
    {"err_unkn_comp_status", "stato sconosciuto del componente."},
    {"err_pupgr_no_port", "Non è stato possibile trovare la porta dell'utility portupgrade."},
    {"err_no_portbal", "Non è stato possibile trovare il file %s."},
    {"err_empty_portbal", "Il file %s è vuoto."},
    {"err_bad_ports_url",
     "L'URL dell'archivio di porte specificata è errata o incompleta.\n"
     "Dovrebbe avere questo aspetto: \"ftp://ftp.example.com/pub/FreeBSD/ports/ports.tar.gz\""},
    {"err_tmp_portsdir", "Non è stato possibile creare una directory temporanea."},
    {"err_unpack_ports", "Non è stato possibile estrarre il file dell'archivio di porte %s:"},
    {"err_unpack_noports", "Il file dell'archivio di porte %s non contiene la directory 'ports'."},
    {"err_ports_makefile", "Impossibile trovare il file %s/Makefile nell'archivio di porte estratto."},
    {"err_cvsup_create",
     "Non è stato possibile creare il file di configurazione di cvsup %s dal modello %s:"},
    {"err_backup_mkconf", "Impossibile creare una copia di backup del file /etc/make.conf."},
    {"err_mkconf_tune", "Impossibile modificare il file /etc/make.conf."},
    {"err_mkconf_tmpl_inst", "Impossibile installare il modello make.conf in %s"},
    {"err_sysrelease", "Non è stato possibile rilevare il numero di release del sistema."},
    {"err_sysrelease2", "Non è stato possibile rilevare il numero di release del sistema."},
    {"err_sysarch", "Non è stato possibile rilevare la tipologia di architettura del sistema."},
    {"err_pktools_tmpl",
     "Non è stato possibile creare il file di configurazione di pkgtools:\n"
     "impossibile aprire il modello %s."},
    {"err_pkgtools_wrt",
     "Non è stato possibile creare il file di configurazione di pkgtools:\n"
     "impossibile scrivere nel file %s."},
    {"err_pkg_tools_mlt",
     "Non è stato possibile creare il file di configurazione di pkgtools:\n"
     "il modello %s contiene più sostituzioni."},
    {"err_pktools_nosubst",
     "Non è stato possibile creare il file di configurazione di pkgtools:\n"
     "il modello %s non contiene sostituzioni."},
    {"err_pim_install",
     "Impossibile copiare il file tarvo.install.mk nella directory di destinazione %s."},
    {"err_cvsuping", "Impossibile aggiornare le porte di sistema con l'utility cvsup:"},
    {"err_make_idx", "Non è stato possibile generare il file d'indice delle porte."},
    {"err_portopt_get",
     "Non è stato possibile ripristinare i valori predefiniti delle opzioni per la porta %s"},
    {"err_port_idx",
     "Non è stato possibile aggiungere la descrizione delle porte del prodotto all'indice delle porte:"},
    {"err_inf3_parse", "Errore di sintassi nel file %s:\n%s"},
    {"err_inf3_root", "Un elemento root XML non è stato trovato nel file %s"},
    {"err_inf3_nonprod", "Errore di sintassi nel file %s:\nl'elemento root ha un nome errato."},
    {"err_inf3_noid", "L'attributo 'id' dell'elemento root non è stato trovato nel file %s"},
    {"err_prod_keypkg", "La lista dei pacchetti chiave del prodotto non è stata trovata nel file %s"},
    {"err_inf3_norel", "Nel file %s non è presente una lista delle versioni di release del prodotto"},
    {"err_inf3_relid", "L'attributo della versione di release 'id' non è stato trovato nel file %s, su %s"},
    {"err_inf3_relname",
     "L'attributo della versione di release 'name' non è stato trovato nel file %s, su %s"},
    {"err_inf3_relver",
     "L'attributo della versione di release 'version' non è stato trovato nel file %s, su %s"},
    {"err_inf3_upgalw",
     "L'attributo della versione di release 'upgrade_allowed_from' non è stato trovato nel file %s, su %s"},
    {"err_inf3_vndr", "L'attributo della versione 'os_vendor' non è stato trovato nel file %s, su %s"},
    {"err_inf3_osname", "L'attributo della versione 'os_name' non è stato trovato nel file %s, su %s"},
    {"err_inf3_osver", "L'attributo della versione 'os_version' non è stato trovato nel file %s, su %s"},
    {"err_inf3_osarch", "L'attributo della versione 'os_arch' non è stato trovato nel file %s su %s"},
    {"err_inf3_bcfg", "L'attributo della versione 'config' non è stato trovato nel file %s, su %s"},
    {"err_missing_attr", "L'attributo %s non è stato trovato."},
    {"err_inf_fname", "L'attributo della versione 'config' è vuoto."},
    {"err_config_parse", "Errore di sintassi nel file %s:\n%s"},
    {"err_binf3_build", "L'elemento root ha un nome errato nel file %s"},
    {"err_ports_file", "La lista degli archivi di porte non è stata trovata nel file %s"},
    {"err_binf3_comps", "La lista dei componenti del prodotto non è stata trovata nel file %s"},
    {"err_binf3_compkey", "La lista dei pacchetti chiave del componente %s è vuota."},
    {"err_binf3_nocomps2", "La lista dei componenti del prodotto è vuota."},
    {"err_comp_instalr", "Il componente %s è già installato."},
    {"err_comp_notavail", "Il componente %s non è disponibile."},
    {"err_comp_required",
     "Impossibile escludere il componente %s:\nè un componente richiesto."},
    {"err_no_inst_types",
     "Non puoi selezionare una tipologia d'installazione per un prodotto già installato."},
    {"err_no_such_inst_type",
     "Il prodotto %s non ha il tipo di install"
     "azione '%s'. I suoi tipi di installazion"
     "e sono:"},
    {"err_no_component_named", "Nessun componente del prodotto %s si chiama %s."},
    {"err_no_component_named_or", " o "},
    {"err_misheaders",
     "I file di configurazione %s e %s dell'Installer di Prodotti Holvantis contengono liste di "
     "pacchetti che non corrispondono."},
    {"err_incompatible_products",
     "I prodotti '%s' e '%s' non possono essere installati nello stesso server."},
    {"err_build_incomp",
     "La versione che hai tentato d'installare non è adatta al tuo sistema operativo."},
    {"err_curl_init", "Non è stato possibile inizializzare la libreria 'curl'."},
    {"err_srcs_empty",
     "Impossibile ripristinare i pacchetti perché non hai specificato da dove scaricarli."},
    {"err_curl_setup",
     "Non è stato possibile configurare la libreria 'curl' per scaricare il pacchetto."},
    {"err_pkg_dwnld", "Non è stato possibile scaricare il pacchetto %s:\n%s"},
    {"err_srclist_backup", "Non è stato possibile creare un backup del file %s:"},
    {"err_aptget_update_exec", "Non è stato possibile aggiornare la cache di apt."},
    {"err_apt_source_line",
     "Il file di configurazione dell'Installer di Prodotti Holvantis contiene un riferimento errato "
     "all'archivio di pacchetti APT: %s"},
    {"err_apt_login",
     "Le credenziali dell'URL %s non possono essere passate ad APT:\n"
     "il suo file delle credenziali non accetta un nome utente vuoto né spazi o caratteri di controllo\n"
     "nel nome utente o nella password, nemmeno con la codifica percentuale."},
    {"err_zypper_login",
     "Le credenziali dell'URL %s non possono essere passate a zypper:\n"
     "il suo file delle credenziali non accetta un nome utente vuoto, caratteri di controllo né spazi\n"
     "all'inizio o alla fine del nome utente o della password, nemmeno con la codifica percentuale."},
    {"err_misfile", "Il file %s non è stato trovato."},
    {"err_mk5check",
     "La somma di controllo di MD5 del file %s non corrisponde al valore specificato nel file di "
     "configurazione."},
    {"err_sha256check",
     "La somma di controllo SHA-256 del file %s non corrisponde al valore specificato nel file di "
     "configurazione."},
    {"err_no_apt", "L'utility 'apt' non è stata trovata nel sistema."},
    {"err_debinstall", "Si è verificato un errore durante il tentativo d'installare i pacchetti."},
    {"err_deb_inst_exec", "Non è stato possibile eseguire un comando d'installazione dei pacchetti."},
    {"err_deb_options", "Impossibile passare ai pacchetti le opzioni d'installazione predefinite."},
    {"err_debconf_exec",
     "Impossibile eseguire debconf per passare ai pacchetti le opzioni d'installazione predefinite."},
    {"err_rmhold",
     "Impossibile rimuovere il pacchetto %s perché hai indicato al sistema di non farlo."},
    {"err_downgrade",
     "Nel tuo sistema è installata una versione più recente del pacchetto %s.\n"
     "L'installazione non continuerà.\n"
     "\n"
     "Per installare il prodotto, devi aggiungere l'archivio di pacchetti del fabbricante come\n"
     "sorgente addizionale. Crea il file .ziradizirc nella directory /root/ (o aprilo se\n"
     "esiste già) e aggiungi la seguente linea:\n"
     "\n"
     "ADDITIONAL_SOURCE=\"<type>, <priority>, <url>, <username>, <password>\"\n"
     "\n"
     "dove <type> deve essere \"repomd\", <priority> è un numero da 1 a 999\n"
     "(999 è la priorità più alta), <url> è l'indirizzo dell'archivio di pacchetti del\n"
     "fabbricante, e <username> e <password> sono il nome utente e la password per\n"
     "accedere all'archivio (entrambi facoltativi).\n"
     "\n"
     "Salva il file, esci dall'editor ed esegui di nuovo l'installer."},
    {"err_hold_replace",
     "Impossibile sostituire il pacchetto %s perché hai indicato al sistema di non farlo."},
    {"err_kernel_depsproblem", "Impossibile installare il pacchetto del kernel."},
    {"err_inst_rpms_cmd", "Si è verificato un errore durante l'installazione dei pacchetti."},
    {"err_inst_rpms_cmd_exec", "Non è stato possibile eseguire un comando d'installazione dei pacchetti."},
    {"err_inst_msh",
     "Impossibile installare un pacchetto basato su shell a causa di un ciclo di dipendenze."},
    {"err_inst_shpkg", "Si è verificato un errore durante l'installazione del pacchetto %s."},
    {"err_exec_shpkg", "Non è stato possibile eseguire un comando d'installazione dei pacchetti."},
    {"err_unkn_pkgtype", "Errore interno in Installer, linea 251: tipologia di pacchetto sconosciuta."},
    {"err_rpmtrans_pipe",
     "Impossibile eseguire una transazione RPM.\nNon è stato possibile creare una pipe: %s"},
    {"err_rpmtrans_fork",
     "Impossibile eseguire una transazione RPM.\nNon è stato possibile eseguire un'operazione fork: %s"},
    {"err_rpmtrans_noblock",
     "Impossibile eseguire una transazione RPM.\n"
     "Non è stato possibile impostare una pipe in modalità non-blocco:\n"
     "%s"},
    {"err_rpmtrans_read",
     "Si è verificato un errore durante l'esecuzione di una transazione RPM:\n"
     "non è stato possibile leggere da una pipe."},
    {"err_rpmtrans_sig",
     "Si è verificato un errore durante l'esecuzione di una transazione RPM:\n"
     "è stato ricevuto dal sistema un segnale non gestito."},
    {"err_rpmtrans_failed", "Si è verificato un errore durante l'installazione dei pacchetti."},
    {"err_prep_group",
     "Impossibile installare i pacchetti richiesti perché ci sono problemi di dipendenza del pacchetto."},
    {"err_port_inst",
     "Si sono verificati errori durante l'installazione di un pacchetto dalla porta %s."},
    {"err_port_inst_exec",
     "Non è stato possibile eseguire il comando per installare un pacchetto dalla porta %s."},
    {"err_malfrm_src", "La sorgente aggiuntiva non è stata specificata correttamente."},
    {"err_undef_wmode", "Errore interno in main, linea 348: modalità operativa sconosciuta."},
    {"err_rel_notfound",
     "La versione di release specificata non è presente sul server.\n"
     "Per sapere quali versioni di release sono disponibili, eseguire l'utility Installer di "
     "Prodotti Holvantis con l'opzione --show-releases."},
    {"err_rel_notsupp",
     "La versione di release selezionata non è disponibile per il tuo sistema operativo."},
    {"err_rel_nocurrent", "Il prodotto con ID %s non è installato sul server"},
    {"err_no_command",
     "Non hai specificato un'opzione di comando.\n"
     "Per una lista delle opzioni di comando, eseguire l'utility Installer di Prodotti Holvantis "
     "con l'opzione --help."},
    {"err_kern_inst",
     "I pacchetti selezionati per l'installazione comprendono un nuovo kernel del sistema operativo.\n"
     "Per consentire l'installazione del kernel, eseguire l'utility Installer di Prodotti Holvantis "
     "con l'opzione --allow-kernel-install."},
    {"err_no_space",
     "Non c'è abbastanza spazio libero su disco per installare i pacchetti nella directory %s."},
    {"err_no_space2",
     "Non è stato possibile scaricare il file, probabilmente per insufficienza di spazio libero su disco."},
    {"err_mirr_src",
     "Il mirroring è possibile solo da una sorgente di aggiornamenti di rete.\n"
     "Non è possibile eseguire il mirroring di una sorgente di aggiornamenti locale."},
    {"err_build_notfound",
     "Hai specificato una versione del prodotto che non è disponibile.\n"
     "Specificare un'altra versione usando l'opzione --mirror-os."},
    {"err_mirror_distfiles", "Non è stato possibile scaricare l'indice dei distfiles."},
    {"err_rcfile_open",
     "Impossibile aprire il file di configurazione %s dell'Installer di Prodotti Holvantis."},
    {"err_mirror_order",
     "Le opzioni sono state specificate in un ordine errato.\n"
     "L'opzione --select-release-id deve precedere l'opzione --mirror-os."},
    {"err_unkn_option",
     "Hai specificato un'opzione sconosciuta.\n"
     "Per una lista delle opzioni, eseguire l'utility Installer di Prodotti Holvantis con "
     "l'opzione --help."},
    {"err_unkn_arg",
     "Errore di analisi della riga di comando: non devono esserci altri argomenti dopo le opzioni.\n"
     "Dopo l'ultima opzione sono stati trovati i seguenti argomenti:\n"},
    {"err_option_empty", "L'opzione %s richiede un valore, ma ne è stato indicato uno vuoto."},
    {"err_cmd_override",
     "La combinazione di opzioni specificata non è corretta.\n"
     "Le opzioni %s e %s non si possono usare insieme.\n"
     "Consultare la pagina di aiuto dell'installer per i dettagli (eseguire Installer di Prodotti "
     "Holvantis con l'opzione --help)"},
    {"err_comp_sel",
     "Le opzioni specificate non possono essere usate insieme: --install-everything e "
     "--install-component.\n"
     "Decidi se desideri installare tutti o solo i componenti selezionati e usa la relativa opzione."},
    {"err_bool_val",
     "È stato specificato il valore errato '%s' per il parametro '%s'.\n"
     "È possibile usare solo i valori 'yes' o 'no' per questo parametro."},
    {"err_rc_syntax",
     "Errore di sintassi nel file di configurazione dell'Installer di Prodotti Holvantis:"},
    {"err_rc_param", "Parametro sconosciuto nel file rc: "},
    {"err_rc_line",
     "'%s'\nTutte le linee devono presentare il formato 'parameter_name=parameter_value'."},
    {"err_rc_eqsign",
     "'%s'.\n"
     "Il segno uguale (=) non è presente.\n"
     "Tutte le linee devono presentare il formato 'parameter_name=parameter_value'."},
    {"err_rc_value",
     "'%s' - il valore del parametro non è presente.\n"
     "Tutte le linee devono presentare il formato 'parameter_name=parameter_value'."},
    {"err_rc_name_letter", "'%s' - i nomi dei parametri devono iniziare con una lettera."},
    {"err_rc_unknown_param", "Parametro sconosciuto nel file rc: '%s'"},
    {"err_bad_src_nargs",
     "La sorgente addizionale non è stata specificata correttamente:\n"
     "è necessario specificare tre o cinque parametri."},
    {"err_src_args", "Definizione errata della sorgente addizionale: '%s'"},
    {"err_url_userinfo_blank",
     "L'URL %s contiene uno spazio o un carattere di controllo\n"
     "nel nome utente o nella password, quindi non può essere scaricato.\n"
     "Scrivere tali caratteri con la codifica percentuale."},
    {"err_url_scheme",
     "L'URL %s ha lo schema '%s', quindi non può essere scaricato:\n"
     "vengono scaricati solo URL http, https e ftp.\n"
     "Indicare un URL di questo tipo o un percorso locale."},
    {"err_src_priority",
     "Hai specificato una sorgente addizionale usando erroneamente l'opzione --add-source:\n"
     "è necessario specificare la priorità nell'intervallo da 1 a 999."},
    {"err_src_xmlblist",
     "Non puoi usare contemporaneamente le opzioni --enable-xml-output e --show-os-list."},
    {"err_md5_pre", "Non è stato possibile calcolare la somma di controllo di MD5 per il file %s."},
    {"err_rpmdb_open", "Non è stato possibile aprire il database RPM."},
    {"err_pkgopen",
     "Impossibile installare il pacchetto %s perché non è stato possibile aprire il file del pacchetto."},
    {"err_pkgread_rpmts",
     "Impossibile installare il pacchetto %s perché non è stato possibile leggere l'intestazione del pacchetto."},
    {"err_pkg_instadd",
     "Impossibile installare il pacchetto %s perché non è stato possibile aggiungerlo alla transazione RPM."},
    {"err_rpmtrans_check",
     "Non è stato possibile installare i pacchetti:\n"
     "l'Installer di Prodotti Holvantis non è riuscito a risolvere le dipendenze dei pacchetti."},
    {"err_rpmtrans_err", "Si è verificato un errore durante l'installazione dei pacchetti."},
    {"err_pkgread", "Non è stato possibile leggere il file del pacchetto %s."},
    {"err_ungzip_repodata_primary", "Impossibile estrarre il file %s:"},
    {"err_repodata_badnumber", "Formato numerico non valido nel file %s,  %s."},
    {"err_ungzip_repodata_filelist", "Impossibile estrarre il file %s:"},
    {"err_repodata_sync",
     "I file di configurazione di repodata %s e %s contengono liste di pacchetti che non corrispondono."},
    {"err_repodata_sync2",
     "I file di configurazione di repodata %s e %s contengono liste di pacchetti che non corrispondono."},
    {"err_repodata_depname",
     "Errore nell'archivio di repodata '%s'.\nIl nome di una dipendenza non è presente."},
    {"err_repodata_badcond",
     "Errore nell'archivio di repodata '%s': Condizione sconosciuta '%s' nella descrizione della dipendenza."},
    {"err_repodata_checksum",
     "La somma di controllo %s del file %s non corrisponde a quella indicata dall'archivio di repodata '%s'."},
    {"err_repodata_cksumtype",
     "L'archivio di repodata '%s' assegna al file %s una tipologia di somma di controllo non supportata '%s'."},
    {"err_repodata_nodata",
     "Il file repodata/repomd.xml dell'archivio di repodata '%s' non indica alcun file %s."},
    {"err_syscache_open", "Non è stato possibile aprire il file %s."},
    {"err_syscache_read", "Non è stato possibile leggere una descrizione dei pacchetti dal file %s."},
    {"err_no_cm", "Errore interno in SourceSysStd, linea 36: l'oggetto ComponentManager non è presente."},
    {"err_bad_prodverfile", "Errore nel file di descrizione del prodotto %s."},
    {"err_user_lost", "Hai appena concluso la sessione premendo Ctrl + D."},
    {"err_bad_keypackages", "La lista dei pacchetti chiave è specificata in modo errato nel file %s."},
    {"err_holdpkgs_list",
     "Sono stati specificati valori errati per il parametro HOLD_PACKAGES nel file di configurazione "
     "dell'Installer di Prodotti Holvantis."},
    {"err_pupgr_port_old",
     "La collezione di porte trovata nel tuo sistema è obsoleta.\n"
     "Offre la versione dell'utility portupgrade %s; nonostante, è richiesta la versione %s o "
     "superiore per l'installazione del prodotto."},
    {"err_sysports_install", "Non è stato possibile installare la collezione di porte di sistema:"},
    {"err_prodports_install", "Non è stato possibile installare le porte del prodotto:"},
    {"err_show_pkglist", "Impossibile mostrare la lista dei pacchetti."},
    {"err_mkdir", "Non è stato possibile creare la directory %s: %s"},
    {"err_empty_comp", "Nel componente %s non ci sono pacchetti."},
    {"err_rmfile2", "Impossibile eliminare il file %s: %s"},
    {"err_copy1", "Impossibile copiare il file %s perché non esiste un file con questo nome."},
    {"err_copy2",
     "Impossibile copiare il file %s perché esiste una directory %s, ma non il file."},
    {"err_copy3", "Impossibile copiare il file %s a %s perché esiste già un file con questo nome."},
    {"err_opendir", "Non è stato possibile aprire la directory %s: %s."},
    {"err_fileread1", "Non è stato possibile aprire il file %s: %s."},
    {"err_filewrite1", "Non è stato possibile aprire in scrittura il file %s: %s."},
    {"err_fileread2", "Non è stato possibile leggere il file %s: %s."},
    {"err_filewrite2", "Non è stato possibile scrivere nel file %s: %s."},
    {"err_mu_link_refused",
     "Impossibile modificare il file %s: il collegamento simbolico %s non viene seguito perché appartiene a un utente che non possiede ciò a cui punta."},
    {"err_mu_second_name",
     "Impossibile modificare il file %s: %s ha più di un nome (collegamenti fisici) e non appartiene al proprietario della directory che lo contiene, pertanto il suo proprietario, i suoi permessi e la destinazione del collegamento non sono considerati affidabili."},
    {"err_deb_initobj", "Errore interno: tipologia di configuratore di sistema incompatibile."},
    {"err_pkginst_up2date", "L'utility up2date non è riuscita a installare i pacchetti richiesti."},
    {"err_pkginst_up2date_exec", "Non è stato possibile eseguire l'utility up2date."},
    {"err_up2date_configure_failed", "Non è stato possibile configurare l'utility up2date."},
    {"err_yum_not_found", "L'utility Yum non è installata nel tuo sistema."},
    {"err_yum_version_unsupported",
     "È stata rilevata una versione di Yum non supportata (almeno 3.2.22 è richiesta).\n"
     "L'installazione non proseguirà.\n"
     "Installa gli ultimi aggiornamenti sul tuo sistema e riprova."},
    {"err_pkginst_yum", "L'utility Yum non è riuscita a installare i pacchetti richiesti."},
    {"err_pkginst_yum_exec", "Non è stato possibile eseguire l'utility Yum."},
    {"err_zypper_not_found", "L'utility Zypper non è installata nel tuo sistema."},
    {"err_zypper_version_unsupported",
     "È stata rilevata una versione di Zypper non supportata (almeno 0.11.6 è richiesta).\n"
     "L'installazione non proseguirà."},
    {"err_addrepo_zypper", "Impossibile aggiungere l'archivio a zypper"},
    {"err_pkginst_zypper", "L'utility Zypper non è riuscita a installare i pacchetti richiesti."},
    {"err_pkginst_zypper_exec", "Non è stato possibile eseguire l'utility Zypper."},
    {"err_installation_stopped", "L'installazione non continuerà"},
    {"err_noquote_closed",
     "Un valore tra virgolette non è chiuso: la virgoletta di chiusura non è presente."},
    {"err_open_missingdir", "La directory %s non è stata trovata."},
    {"err_prodpkg_read", "Non è stato possibile leggere la lista dei pacchetti del prodotto."},
    {"err_sysconf_init", "Errore interno: sequenza errata delle funzioni chiamate."},
    {"err_zbag_emptydta", "Risposta errata da ZBAgent."},
    {"err_zbag_error", "ZBAgent non è riuscito a elaborare una richiesta."},
    {"err_zbag_emptysys", "Risposta errata da ZBAgent."},
    {"err_zbag_sendrq", "Non è stato possibile inviare una richiesta a ZBAgent: %s."},
    {"err_zbag_recvans", "Non è stato possibile ricevere una risposta da ZBAgent: %s."},
    {"err_zbag_parseans", "Risposta errata da ZBAgent."},
    {"err_zbag_badans", "Risposta errata da ZBAgent."},
    {"err_zbag_unknans", "Risposta errata da ZBAgent."},
    {"err_ports_no_template", "Impossibile trovare il modello del file di configurazione %s."},
    {"err_download_mkdir", "Impossibile creare la directory %s."},
    {"err_download_dir_unsafe", "La directory per i file scaricati %s viene rifiutata: %s, di proprietà di %s, %s. Chi può modificarla può modificare anche i file scaricati."},
    {"err_download_dir_other_owner", "non appartiene né a root né all'utente che esegue l'Installer"},
    {"err_download_dir_group_writable", "è scrivibile dal gruppo %s"},
    {"err_download_dir_others_writable", "è scrivibile da tutti gli utenti"},
    {"err_chk_exclusive",
     "Impossibile verificare se è in esecuzione un'altra copia dell'Installer di Prodotti Holvantis."},
    {"err_not_root",
     "L'Installer dei Prodotti Holvantis deve essere eseguito come root per installare o "
     "aggiornare i prodotti.\n"
     "Eseguilo di nuovo come root."},
    {"err_std_fn_not_match_re", "Nome del file del pacchetto errato %s."},
    {"err_no_pkg_local_src",
     "L'installazione di pacchetti FreeBSD da una sorgente locale non è supportata."},
    {"err_timezone_not_configured",
     "Il file /etc/localtime non è presente nel sistema.\n"
     "Eseguire tzsetup come root per configurare il fuso orario."},
    {"err_file_create", "Impossibile creare il file %s"},
    {"err_param_file_exists",
     "il file dei parametri %s esiste già (%s) e questa esecuzione non lo ha creato: viene "
     "lasciato com'è e non viene esportato nulla (rimuoverlo se lo ha lasciato un'esecuzione "
     "interrotta)"},
    {"err_param_file_exists_reason",
     "esiste già (%s) e questa esecuzione non lo ha creato: viene lasciato com'è e non viene "
     "esportato nulla (rimuoverlo se lo ha lasciato un'esecuzione interrotta)"},
    {"err_export_symlink", "un collegamento simbolico"},
    {"err_export_regular", "un file normale"},
    {"err_export_other", "non è un file regolare"},
    {"err_param_file_create", "impossibile creare il file dei parametri %s: %s"},
    {"err_ssl_strong_recomended",
     "Attenzione: si consiglia di connettersi alla procedura guidata d'installazione Web\n"
     "tramite una connessione sicura, per evitare che terzi intercettino la password\n"
     "dell'amministratore. Per farlo, esegui il comando\n"
     "installer_file_name --web-interface --ssl-cert /root/my_server_cert.pem,\n"
     "dove /root/my_server_cert.pem è il percorso del file del certificato SSL usato per\n"
     "la connessione sicura al Pannello. Deve essere un certificato SSL valido emesso da\n"
     "un'autorità di certificazione, oppure un certificato SSL autofirmato.\n"
     "Se comprendi i rischi per la sicurezza e non vuoi usare una connessione sicura,\n"
     "esegui il comando installer_file_name --web-interface --without-ssl.\n"},
    {"err_not_float_number",
     "Il valore specificato non è un numero. Puoi usare solo cifre e un punto decimale."},
    {"err_not_email",
     "Specificare un indirizzo e-mail nel formato name@domain, ad esempio: admin@example.com"},
    {"err_not_domain",
     "Specificare un nome di dominio con un sottodominio, ad esempio: mail.example.com"},
    {"err_not_hostname",
     "Specificare un nome di dominio o un indirizzo IP, ad esempio: example.com"},
    {"err_not_url", "Specificare un'URL nel formato protocol://path"},
    {"err_passwds_missmatch", "Le password specificate non corrispondono"},
    {"param_path_not_valid", "Il percorso specificato non è valido."},
    {"param_path_not_full",
     "Il percorso specificato non è completo. Specificare un percorso completo."},
    {"param_path_not_directory", "Il percorso specificato non è una directory."},
    {"param_path_contains_invalid_characters",
     "Il percorso specificato contiene caratteri non supportati. Sono supportati solo i caratteri "
     "dell'alfabeto latino."},
    {"param_path_not_exists", "Il percorso specificato non esiste."},
    {"param_password_too_short",
     "La password specificata è troppo breve. La password deve almeno contenere %s caratteri."},
    {"param_password_too_long",
     "La password specificata è troppo lunga. La password non deve superare %s caratteri."},
    {"param_password_contains_invalid_characters",
     "La password specificata contiene simboli non supportati."},
    {"param_password_validation_failed",
     "Non è stato possibile convalidare la password specificata per un motivo sconosciuto."},
    {"param_number_out_of_range",
     "Il valore deve essere un numero compreso tra %s e %s."},
    {"param_number_too_small",
     "Il valore deve essere un numero maggiore o uguale a %s."},
    {"param_number_too_large",
     "Il valore deve essere un numero minore o uguale a %s."},
    {"err_prep_actions_failed",
     "Si è verificato un errore durante la realizzazione delle azioni PREP dell'installazione (vedi "
     "il registro per i dettagli). L'installazione è stata ripristinata."},
    {"err_post_actions_failed",
     "Si è verificato un errore durante la realizzazione delle azioni POST dell'installazione (vedi "
     "il registro per i dettagli)."},
    {"err_start_remote_monitor_server",
     "Impossibile avviare il server che riporta lo stato dell'installazione."},
    {"err_webui_not_started", "L'interfaccia Web non è stata avviata."},
    {"err_webui_start_late", "Non ha segnalato entro %s secondi che il suo server Web è in ascolto."},
    {"err_webui_start_ended", "È terminata prima che il suo server Web fosse in ascolto; consultare il registro per i dettagli."},
    {"err_webui_launcher_gone", "L'esecuzione con --service-mode che ha avviato l'interfaccia Web ha smesso di attendere prima che il suo server Web fosse in ascolto; l'interfaccia Web termina."},
    {"err_webui_secret_not_written", "Impossibile mostrare il segreto per intero; l'interfaccia Web avviata per esso è stata arrestata."},
    {"err_set_option_refused",
     "Il valore indicato con --set-option per l'impostazione %s del prodotto %s è stato rifiutato: %s"},
};

}  // namespace

// Wraps the array by name, so it has to follow the definition of entries; the array has static
// storage, so its address stays valid for the whole run. The unnamed namespace keeps entries
// local, which lets another source file use the same name without a clash. This object sits
// outside that namespace, yet a const at namespace scope is still internal to its file unless an
// earlier declaration says extern, so such a declaration must be visible here before other files
// can link to it. Adding an entry above needs no edit on this line, as no count is written here.
const MessageTable it_IT_errors_texts = ZIRADIZI_MESSAGE_TABLE(entries);
