// French error texts, in the order of the English error texts.
#include "translations/tables.h"

namespace {

// Pairs each message key with its French text, held as constant data that the table at the end of
// the file is built from. Adjacent literals join with nothing between them, so a wrapped sentence
// needs its own space at the break: "trop " and "complexes" give "trop complexes", while "n" and
// "'a indiqué" rightly give "n'a indiqué". The %s marks carry no position, so rewording must keep
// their number and order; err_inf3_parse has two, split by a line break. Some texts are fragments:
// " ou " needs both its spaces, and several end in a colon or lack a capital because they are
// parts of longer messages.
constexpr MessageEntry entries[] = {
    {"err_csv_no_quote",
     "Liste séparée par des virgules mal formée.\n"
     "Si vous indiquez des valeurs contenant des espaces,\n"
     "placez chaque valeur entre guillemets doubles."},
    {"err_bad_component", "Vous n'avez pas indiqué le nom du composant dans la description d'un composant."},
    {"err_no_debpartver", "Une erreur interne s'est produite dans DebVersion, ligne &lt;line number&gt;"},
    {"err_empty_version", "La version n'est pas indiquée. Erreur dans Version, ligne 91."},
    {"err_exec_pipefail", "Impossible de créer les tubes de communication interne entre les processus."},
    {"err_exec_forkfail", "L'exécution d'une commande externe a échoué : l'opération fork a échoué."},
    {"err_exec_systemfail", "L'exécution d'une commande externe a échoué : l'opération system() a échoué."},
    {"err_exec_pipenoblock",
     "La lecture de la sortie du processus exécuté a échoué : impossible de passer le tube en mode non bloquant."},
    {"err_exec_pipenoread", "Impossible de lire la sortie du processus exécuté :"},
    {"err_exec_signal",
     "Le processus exécuté a été arrêté à cause d'un signal non géré reçu du système."},
    {"err_exec_cmd_not_found", "L'exécution de la commande externe %s a échoué : commande introuvable"},
    {"err_empty_output", "Aucune donnée reçue de l'utilitaire %s."},
    {"err_lock_get", "Le verrouillage du fichier &lt;file name&gt; a échoué suite à une erreur système."},
    {"err_lock_locked", "Le programme d'installation des Produits Holvantis est déjà en cours d'exécution."},
    {"err_lock_file", "Le verrouillage du fichier %s a échoué suite à une erreur système : %s"},
    {"err_lock_shutdown", "Impossible de déverrouiller le fichier %s"},
    {"err_bad_semnum",
     "Une erreur s'est produite lors d'une tentative de verrouillage d'un fichier. Erreur dans Lock, ligne .."},
    {"err_lock_failed", "Impossible de verrouiller le fichier %s : %s"},
    {"err_unlock_failed", "Impossible de déverrouiller le fichier %s : %s"},
    {"err_lock_test", "Impossible de vérifier si le fichier %s est verrouillé : %s"},
    {"err_non_digit", "Format de nombre incorrect."},
    {"err_bad_pkgtag",
     "Le fichier de configuration du programme d'installation des Produits Holvantis contient une erreur."},
    {"err_basepkg_noread", "Erreur interne : la méthode readInfo() n'est pas prise en charge par la classe Package"},
    {"err_cache_pkgvers", "Le numéro de version est absent de la description du package."},
    {"err_cache_semicolon",
     "Entrée mal formée dans la description du package : le deuxième caractère n'est pas un deux-points."},
    {"err_cache_shortline",
     "Description de package mal formée :\n"
     "l'une des lignes est trop courte pour être une description."},
    {"err_cache_multitag", "Entrées en double dans la description du package."},
    {"err_cache_descend", "Description de package mal formée."},
    {"err_cache_unexpend", "Le fichier est incomplet"},
    {"err_self_upgrade_no_md5sum",
     "Impossible de télécharger la somme MD5 du nouveau binaire du programme d'installation Holvantis."},
    {"err_selfupg_avail_ver_too_low",
     "La version %s téléchargée ne convient pas à l'installation du produit que vous avez sélectionné."},
    {"err_self_upgrade_no_version",
     "le programme d'installation téléchargé n"
     "'a indiqué aucune version"},
    {"err_unable_to_satisfy_version",
     "La version requise '%s' est introuvable sur le serveur.\n"
     "Cela peut être dû à une erreur de configuration du site de téléchargement."},
    {"err_self_upgrade_failed",
     "Impossible d'obtenir la dernière version du programme d'installation des Produits Holvantis : "},
    {"err_deps_nochance",
     "Impossible d'installer les composants sélectionnés à cause de problèmes de dépendances des packages."},
    {"err_bad_deps",
     "Impossible d'installer les composants sélectionnés à cause de problèmes de dépendances des packages."},
    {"err_deps_too_deep",
     "Impossible d'installer les composants sélectionnés : les dépendances des packages sont trop "
     "complexes à résoudre (résolutions d'essai imbriquées sur plus de %s niveaux)."},
    {"err_deps_too_complex",
     "Impossible d'installer les composants sélectionnés : les dépendances des packages sont trop "
     "complexes à résoudre (plus de %s examens de packages)."},
    {"err_deps_badpkg",
     "Impossible de poursuivre l'installation tant que le package %s n'est pas supprimé du système."},
    {"err_deps_resolve_build", "Impossible d'installer le package \"%s\"."},
    {"err_deps_install_build",
     "La dépendance de \"%s\" requise\n"
     " par le package \"%s\" n'a pas pu être résolue."},
    {"err_get_port_version",
     "Impossible d'obtenir la version du port depuis le répertoire %s.\n"
     "Le répertoire est introuvable."},
    {"err_port_makefile", "Makefile introuvable dans le port %s"},
    {"err_pkg_readinfo",
     "Impossible de lire une description du port %s : fin inattendue de la sortie des données."},
    {"err_open_port_makefile", "Impossible d'ouvrir %s"},
    {"err_port_mk_options", "Impossible d'écrire le fichier d'options du port %s :"},
    {"err_port_mk_options_file", "Impossible de créer le fichier d'options %s"},
    {"err_port_bad_option", "Valeur d'option inattendue : %s"},
    {"err_options_write", "Une erreur s'est produite lors de l'écriture dans le fichier d'options %s"},
    {"err_bad_regexp", "Impossible de compiler l'expression régulière '%s' : %s"},
    {"err_bad_match_arg",
     "Erreur interne du programme d'installation : l'argument NULL est indiqué à la place d'une "
     "chaîne de texte (Regexp:match(), line 31)."},
    {"err_regexp_nomem",
     "Lors de la recherche à l'aide d'une expression régulière, le système a manqué de mémoire."},
    {"err_bad_subexpr",
     "L'appel de la fonction getNumSubexpr a échoué : cette fonction n'accepte que des expressions "
     "régulières contenant des sous-expressions."},
    {"err_bad_subexpr2",
     "L'appel de la fonction matchSub a échoué : cette fonction n'accepte que des expressions "
     "régulières contenant des sous-expressions."},
    {"err_regexp_nomem2",
     "Pendant une recherche à l'aide d'une expression régulière, le système a manqué de mémoire."},
    {"err_bad_submatch",
     "L'appel de la fonction getMatch a échoué : cette fonction n'accepte que des expressions "
     "régulières prenant en charge les sous-correspondances."},
    {"err_badmatch",
     "L'appel de la fonction getMatch a échoué : cette fonction ne prend pas en charge les "
     "sous-expressions. Les sous-expressions nécessitent la fonction matchSub."},
    {"err_rpm_read_config", "L'initialisation de la bibliothèque RPM a échoué."},
    {"err_deb_info_brief",
     "Impossible d'obtenir les informations sur les packages installés sur le système :\n"
     "la lecture de la sortie de l'utilitaire dpkg-query a échoué."},
    {"err_deb_info_apt_cache",
     "Impossible d'obtenir les informations sur le package %s depuis le dépôt apt."},
    {"err_pkg_info_brief",
     "Impossible d'obtenir les informations sur les packages installés sur le système :\n"
     "l'exécution de l'utilitaire pkg_info a échoué."},
    {"err_rpm_info_brief",
     "Impossible d'obtenir les informations sur les packages installés sur le système :\n"
     "la lecture de la sortie de l'utilitaire rpm a échoué."},
    {"err_rpm_info_full",
     "Impossible d'obtenir les informations détaillées sur les packages installés sur le système :"},
    {"err_rpm_info_full_read",
     "Impossible d'obtenir les informations détaillées sur les packages installés sur le système :\n"
     "l'ouverture de la sortie de l'utilitaire rpm a échoué."},
    {"err_rpm_info_full_read_done",
     "Impossible d'obtenir les informations détaillées sur les packages installés sur le système :\n"
     "la lecture de la sortie de l'utilitaire rpm a échoué."},
    {"err_spsepval",
     "Erreur de syntaxe dans la ligne '%s' :\n"
     "vous devez séparer les valeurs par des espaces."},
    {"err_unkn_comp_status", "état inconnu du composant."},
    {"err_pupgr_no_port", "Le port de l'utilitaire portupgrade est introuvable."},
    {"err_no_portbal", "Le fichier %s est introuvable."},
    {"err_empty_portbal", "Le fichier %s est vide."},
    {"err_bad_ports_url",
     "L'URL de l'archive des ports que vous avez indiquée est incorrecte ou incomplète.\n"
     "Elle doit avoir la forme suivante : \"ftp://ftp.example.com/pub/FreeBSD/ports/ports.tar.gz\""},
    {"err_tmp_portsdir", "La création d'un répertoire temporaire a échoué."},
    {"err_unpack_ports", "L'extraction du fichier d'archive des ports %s a échoué :"},
    {"err_unpack_noports", "Le fichier d'archive des ports %s ne contient pas le répertoire 'ports'."},
    {"err_ports_makefile", "Impossible de trouver le fichier %s/Makefile dans l'archive des ports extraite."},
    {"err_cvsup_create",
     "La création du fichier de configuration cvsup %s à partir du modèle %s a échoué :"},
    {"err_backup_mkconf", "Impossible de créer une copie de sauvegarde du fichier /etc/make.conf."},
    {"err_mkconf_tune", "Impossible de modifier le fichier /etc/make.conf."},
    {"err_mkconf_tmpl_inst", "Impossible d'installer le modèle make.conf dans %s"},
    {"err_sysrelease", "La détection du numéro de version du système a échoué."},
    {"err_sysrelease2", "La détection du numéro de version du système a échoué."},
    {"err_sysarch", "La détection du type d'architecture du système a échoué."},
    {"err_pktools_tmpl",
     "La création du fichier de configuration de pkgtools a échoué :\n"
     "impossible d'ouvrir le modèle %s."},
    {"err_pkgtools_wrt",
     "La création du fichier de configuration de pkgtools a échoué :\n"
     "impossible d'écrire dans le fichier %s."},
    {"err_pkg_tools_mlt",
     "La création du fichier de configuration de pkgtools a échoué :\n"
     "le modèle %s contient plusieurs substitutions."},
    {"err_pktools_nosubst",
     "La création du fichier de configuration de pkgtools a échoué :\n"
     "le modèle %s ne contient aucune substitution."},
    {"err_pim_install",
     "Impossible de copier le fichier tarvo.install.mk dans le répertoire de destination %s."},
    {"err_cvsuping", "Impossible de mettre à jour les ports du système à l'aide de l'utilitaire cvsup :"},
    {"err_make_idx", "La génération du fichier d'index des ports a échoué."},
    {"err_portopt_get", "Impossible d'obtenir les valeurs par défaut des options du port %s"},
    {"err_port_idx", "L'ajout de la description des ports du produit à l'index des ports a échoué :"},
    {"err_inf3_parse", "Erreur de syntaxe dans le fichier %s :\n%s"},
    {"err_inf3_root", "Aucun élément racine XML n'a été trouvé dans le fichier %s"},
    {"err_inf3_nonprod", "Erreur de syntaxe dans le fichier %s :\nl'élément racine est mal nommé."},
    {"err_inf3_noid", "L'attribut 'id' de l'élément racine est introuvable dans le fichier %s"},
    {"err_prod_keypkg", "La liste des packages clés du produit est introuvable dans le fichier %s"},
    {"err_inf3_norel", "Le fichier %s ne contient pas de liste des versions de révision du produit"},
    {"err_inf3_relid", "L'attribut 'id' pour la version de révision est introuvable dans le fichier %s, à %s"},
    {"err_inf3_relname",
     "L'attribut 'name' pour la version de révision est introuvable dans le fichier %s, à %s"},
    {"err_inf3_relver",
     "L'attribut 'version' pour la version de révision est introuvable dans le fichier %s, à %s"},
    {"err_inf3_upgalw",
     "L'attribut 'upgrade_allowed_from' pour la version de révision est introuvable dans le fichier %s, à %s"},
    {"err_inf3_vndr", "L'attribut de build 'os_vendor' est introuvable dans le fichier %s, à %s"},
    {"err_inf3_osname", "L'attribut de build 'os_name' est introuvable dans le fichier %s, à %s"},
    {"err_inf3_osver", "L'attribut de build 'os_version' est introuvable dans le fichier %s, à %s"},
    {"err_inf3_osarch", "L'attribut de build 'os_arch' est introuvable dans le fichier %s à %s"},
    {"err_inf3_bcfg", "L'attribut de build 'config' est introuvable dans le fichier %s, à %s"},
    {"err_missing_attr", "L'attribut %s est introuvable."},
    {"err_inf_fname", "L'attribut de build 'config' est vide."},
    {"err_config_parse", "Erreur de syntaxe dans le fichier %s :\n%s"},
    {"err_binf3_build", "L'élément racine est mal nommé dans le fichier %s"},
    {"err_ports_file", "La liste des archives des ports est introuvable dans le fichier %s"},
    {"err_binf3_comps", "La liste des composants du produit est introuvable dans le fichier %s"},
    {"err_binf3_compkey", "La liste des packages clés du composant %s est vide."},
    {"err_binf3_nocomps2", "La liste des composants du produit est vide."},
    {"err_comp_instalr", "Le composant %s est déjà installé."},
    {"err_comp_notavail", "Le composant %s n'est pas disponible."},
    {"err_comp_required",
     "Impossible d'exclure le composant %s :\nil s'agit d'un composant requis."},
    {"err_no_inst_types",
     "Vous ne pouvez pas sélectionner de type d'installation pour un produit déjà installé."},
    {"err_no_such_inst_type",
     "Le produit %s n'a pas de type d'installa"
     "tion '%s'. Ses types d'installation sont"
     " :"},
    {"err_no_component_named", "Aucun composant du produit %s ne s'appelle %s."},
    {"err_no_component_named_or", " ou "},
    {"err_misheaders",
     "Les fichiers de configuration %s et %s du programme d'installation des Produits Holvantis "
     "contiennent des listes de packages qui ne correspondent pas."},
    {"err_incompatible_products",
     "Les produits '%s' et '%s' ne peuvent pas être installés sur le même serveur."},
    {"err_build_incomp",
     "La version de build que vous avez tenté d'installer ne convient pas à votre système d'exploitation."},
    {"err_curl_init", "L'initialisation de la bibliothèque 'curl' a échoué."},
    {"err_srcs_empty",
     "Impossible d'obtenir les packages car vous n'avez pas indiqué d'où les télécharger."},
    {"err_curl_setup",
     "La configuration de la bibliothèque 'curl' pour le téléchargement du package a échoué."},
    {"err_pkg_dwnld", "Le téléchargement du package %s a échoué :\n%s"},
    {"err_srclist_backup", "La sauvegarde du fichier %s a échoué :"},
    {"err_aptget_update_exec", "La mise à jour du cache apt a échoué."},
    {"err_apt_source_line",
     "Le fichier de configuration du programme d'installation des Produits Holvantis contient une "
     "référence erronée au dépôt de packages APT : %s"},
    {"err_apt_login",
     "Les identifiants de l'URL %s ne peuvent pas être transmis à APT :\n"
     "son fichier d'identifiants n'accepte ni nom d'utilisateur vide ni espace ou caractère de contrôle\n"
     "dans le nom d'utilisateur ou le mot de passe, même avec l'encodage pourcent."},
    {"err_zypper_login",
     "Les identifiants de l'URL %s ne peuvent pas être transmis à zypper :\n"
     "son fichier d'identifiants n'accepte ni nom d'utilisateur vide, ni caractère de contrôle, ni espace\n"
     "au début ou à la fin du nom d'utilisateur ou du mot de passe, même avec l'encodage pourcent."},
    {"err_misfile", "Le fichier %s est introuvable."},
    {"err_mk5check",
     "La somme de contrôle MD5 du fichier %s ne correspond pas à la valeur indiquée dans le fichier "
     "de configuration."},
    {"err_sha256check",
     "La somme de contrôle SHA-256 du fichier %s ne correspond pas à la valeur indiquée dans le fichier "
     "de configuration."},
    {"err_no_apt", "L'utilitaire 'apt' est introuvable sur le système."},
    {"err_debinstall", "Une erreur s'est produite lors de la tentative d'installation des packages."},
    {"err_deb_inst_exec", "L'exécution d'une commande d'installation de packages a échoué."},
    {"err_deb_options", "Impossible de transmettre les options d'installation par défaut aux packages."},
    {"err_debconf_exec",
     "Impossible d'exécuter debconf pour transmettre les options d'installation par défaut aux packages."},
    {"err_rmhold",
     "Impossible de supprimer le package %s car vous avez demandé au système de ne pas le faire."},
    {"err_downgrade",
     "Une version plus récente du package %s est installée sur votre système.\n"
     "L'installation ne sera pas poursuivie.\n"
     " \n"
     "Pour installer le produit, vous devez ajouter le dépôt de packages de l'éditeur\n"
     "comme source supplémentaire. Créez le fichier .ziradizirc dans le répertoire\n"
     "/root/ (ou ouvrez-le s'il existe déjà) et ajoutez-y la ligne suivante :\n"
     " \n"
     "ADDITIONAL_SOURCE=\"<type>, <priority>, <url>, <username>, <password>\"\n"
     " \n"
     "où <type> doit valoir \"repomd\", <priority> est un nombre de 1 à 999\n"
     "(999 est la priorité la plus haute), <url> est l'adresse du dépôt de packages\n"
     "de l'éditeur, et <username> et <password> sont le nom d'utilisateur et le mot de\n"
     "passe d'accès au dépôt (tous deux facultatifs).\n"
     " \n"
     "Enregistrez le fichier, quittez l'éditeur et relancez le programme d'installation."},
    {"err_hold_replace",
     "Impossible de remplacer le package %s car vous avez demandé au système de ne pas le faire."},
    {"err_kernel_depsproblem", "Impossible d'installer le package du noyau."},
    {"err_inst_rpms_cmd", "Une erreur s'est produite pendant l'installation des packages."},
    {"err_inst_rpms_cmd_exec", "L'exécution d'une commande d'installation de packages a échoué."},
    {"err_inst_msh",
     "Impossible d'installer un package de type shell à cause d'un cycle de dépendances."},
    {"err_inst_shpkg", "Une erreur s'est produite pendant l'installation du package %s."},
    {"err_exec_shpkg", "L'exécution d'une commande d'installation de packages a échoué."},
    {"err_unkn_pkgtype", "Erreur interne dans Installer, ligne 251 : type de package inconnu."},
    {"err_rpmtrans_pipe",
     "Impossible d'exécuter une transaction RPM.\nLa création d'un tube a échoué : %s"},
    {"err_rpmtrans_fork",
     "Impossible d'exécuter une transaction RPM.\nL'opération fork a échoué : %s"},
    {"err_rpmtrans_noblock",
     "Impossible d'exécuter une transaction RPM.\n"
     "Le passage d'un tube en mode non bloquant a échoué :\n"
     "%s"},
    {"err_rpmtrans_read",
     "Une erreur s'est produite pendant l'exécution d'une transaction RPM :\n"
     "la lecture depuis un tube a échoué."},
    {"err_rpmtrans_sig",
     "Une erreur s'est produite pendant l'exécution d'une transaction RPM :\n"
     "un signal non géré a été reçu du système."},
    {"err_rpmtrans_failed", "Une erreur s'est produite pendant l'installation des packages."},
    {"err_prep_group",
     "Impossible d'installer les packages demandés à cause de problèmes de dépendances des packages."},
    {"err_port_inst", "Des erreurs se sont produites pendant l'installation d'un package depuis le port %s."},
    {"err_port_inst_exec",
     "L'exécution de la commande d'installation d'un package depuis le port %s a échoué."},
    {"err_malfrm_src", "Vous avez indiqué une source supplémentaire de façon incorrecte."},
    {"err_undef_wmode", "Erreur interne dans main, ligne 348 : mode de fonctionnement inconnu."},
    {"err_rel_notfound",
     "La version de révision que vous avez indiquée n'existe pas sur le serveur.\n"
     "Pour connaître les versions de révision disponibles, lancez le programme d'installation des "
     "Produits Holvantis avec l'option --show-releases."},
    {"err_rel_notsupp",
     "La version de révision que vous avez sélectionnée n'est pas disponible pour votre système d'exploitation."},
    {"err_rel_nocurrent", "Le produit ayant l'ID %s n'est pas installé sur le serveur"},
    {"err_no_command",
     "Vous n'avez indiqué aucune option de commande.\n"
     "Pour obtenir la liste des options de commande, lancez le programme d'installation des "
     "Produits Holvantis avec l'option --help."},
    {"err_kern_inst",
     "Les packages sélectionnés pour l'installation comprennent un nouveau noyau du système d'exploitation.\n"
     "Pour autoriser l'installation du noyau, lancez le programme d'installation des Produits "
     "Holvantis avec l'option --allow-kernel-install."},
    {"err_no_space",
     "L'espace disque disponible est insuffisant pour installer les packages dans le répertoire %s."},
    {"err_no_space2",
     "Le fichier n'a pas pu être téléchargé, probablement par manque d'espace disque disponible.\n"},
    {"err_mirr_src",
     "La mise en miroir n'est possible qu'à partir d'une source de mises à jour réseau.\n"
     "Une source de mises à jour locale ne peut pas être mise en miroir."},
    {"err_build_notfound",
     "Vous avez indiqué un build du produit qui n'est pas disponible.\n"
     "Indiquez un autre build à l'aide de l'option --mirror-os."},
    {"err_mirror_distfiles", "Le téléchargement de l'index des distfiles a échoué."},
    {"err_rcfile_open",
     "Impossible d'ouvrir le fichier de configuration %s du programme d'installation des Produits Holvantis."},
    {"err_mirror_order",
     "Vous avez indiqué les options dans le mauvais ordre.\n"
     "L'option --select-release-id doit précéder l'option --mirror-os."},
    {"err_unkn_option",
     "Vous avez indiqué une option inconnue.\n"
     "Pour obtenir la liste des options, lancez le programme d'installation des Produits Holvantis "
     "avec l'option --help."},
    {"err_unkn_arg",
     "Erreur d'analyse de la ligne de commande : aucun argument ne doit suivre les options.\n"
     "Les arguments suivants ont été trouvés après la dernière option :\n"},
    {"err_option_empty", "L'option %s nécessite une valeur, mais une valeur vide a été indiquée."},
    {"err_cmd_override",
     "Vous avez indiqué une combinaison d'options incorrecte.\n"
     "Les options %s et %s ne peuvent pas être utilisées ensemble.\n"
     "Pour plus de détails, consultez la page d'aide du programme d'installation (lancez le "
     "programme d'installation des Produits Holvantis avec l'option --help)."},
    {"err_comp_sel",
     "Vous avez indiqué des options qui ne peuvent pas être utilisées ensemble : "
     "--install-everything et --install-component.\n"
     "Décidez si vous voulez installer tous les composants ou seulement ceux sélectionnés, et "
     "utilisez l'option correspondante."},
    {"err_bool_val",
     "La valeur '%s' que vous avez indiquée pour le paramètre '%s' est incorrecte.\n"
     "Avec ce paramètre, vous ne pouvez utiliser que les valeurs 'yes' ou 'no'."},
    {"err_rc_syntax",
     "Erreur de syntaxe dans le fichier de configuration du programme d'installation des Produits Holvantis :"},
    {"err_rc_param", "le nom des paramètres doit commencer par une lettre."},
    {"err_rc_line",
     "'%s'\nToutes les lignes doivent avoir le format 'parameter_name=parameter_value'."},
    {"err_rc_eqsign",
     "'%s'.\n"
     "Un signe égal (=) est absent.\n"
     "Toutes les lignes doivent avoir le format 'parameter_name=parameter_value'."},
    {"err_rc_value",
     "'%s' - la valeur du paramètre est absente.\n"
     "Toutes les lignes doivent avoir le format 'parameter_name=parameter_value'."},
    {"err_rc_name_letter", "'%s' - le nom des paramètres doit commencer par une lettre."},
    {"err_rc_unknown_param", "Paramètre inconnu dans le fichier rc : '%s'"},
    {"err_bad_src_nargs",
     "Vous avez indiqué une source supplémentaire de façon incorrecte :\n"
     "vous devez indiquer trois ou cinq paramètres."},
    {"err_src_args", "Définition incorrecte de la source supplémentaire : '%s'"},
    {"err_url_userinfo_blank",
     "L'URL %s contient un espace ou un caractère de contrôle\n"
     "dans le nom d'utilisateur ou le mot de passe : elle ne peut donc pas\n"
     "être téléchargée. Écrivez ces caractères avec l'encodage pourcent."},
    {"err_url_scheme",
     "L'URL %s a le schéma '%s' : elle ne peut donc pas être téléchargée.\n"
     "Seules les URL http, https et ftp sont téléchargées.\n"
     "Indiquez une telle URL ou un chemin local."},
    {"err_src_priority",
     "Vous avez indiqué une source supplémentaire de façon incorrecte avec l'option --add-source :\n"
     "vous devez indiquer une priorité comprise entre 1 et 999."},
    {"err_src_xmlblist",
     "Vous ne pouvez pas utiliser les options --enable-xml-output et --show-os-list en même temps."},
    {"err_md5_pre", "Le calcul de la somme de contrôle MD5 du fichier %s a échoué."},
    {"err_rpmdb_open", "L'ouverture de la base de données RPM a échoué."},
    {"err_pkgopen",
     "Impossible d'installer le package %s car l'ouverture du fichier du package a échoué."},
    {"err_pkgread_rpmts",
     "Impossible d'installer le package %s car la lecture de l'en-tête du package a échoué."},
    {"err_pkg_instadd",
     "Impossible d'installer le package %s car son ajout à la transaction RPM a échoué."},
    {"err_rpmtrans_check",
     "L'installation des packages a échoué :\n"
     "le programme d'installation des Produits Holvantis n'a pas pu résoudre les dépendances des packages."},
    {"err_rpmtrans_err", "Une erreur s'est produite pendant l'installation des packages."},
    {"err_pkgread", "La lecture du fichier du package %s a échoué."},
    {"err_ungzip_repodata_primary", "Impossible d'extraire le fichier %s :"},
    {"err_repodata_badnumber", "Format de nombre incorrect dans le fichier %s,  %s."},
    {"err_ungzip_repodata_filelist", "Impossible d'extraire le fichier %s :"},
    {"err_repodata_sync",
     "Les fichiers de configuration repodata %s et %s contiennent des listes de packages qui ne correspondent pas."},
    {"err_repodata_sync2",
     "Les fichiers de configuration repodata %s et %s contiennent des listes de packages qui ne correspondent pas."},
    {"err_repodata_depname", "Erreur dans le dépôt repodata '%s'.\nUn nom de dépendance est absent."},
    {"err_repodata_badcond",
     "Erreur dans le dépôt repodata '%s' : condition inconnue '%s' dans la description d'une dépendance."},
    {"err_repodata_checksum",
     "La somme de contrôle %s du fichier %s ne correspond pas à celle qu'indique le dépôt repodata '%s'."},
    {"err_repodata_cksumtype",
     "Le dépôt repodata '%s' attribue au fichier %s un type de somme de contrôle non pris en charge '%s'."},
    {"err_repodata_nodata",
     "Le fichier repodata/repomd.xml du dépôt repodata '%s' ne désigne aucun fichier %s."},
    {"err_syscache_open", "L'ouverture du fichier %s a échoué."},
    {"err_syscache_read", "La lecture d'une description de packages depuis le fichier %s a échoué."},
    {"err_no_cm", "Erreur interne dans SourceSysStd, ligne 36 : l'objet ComponentManager est absent."},
    {"err_bad_prodverfile", "Erreur dans le fichier de description du produit %s."},
    {"err_user_lost", "Vous venez de mettre fin à votre session en appuyant sur Ctrl + D."},
    {"err_bad_keypackages", "La liste des packages clés est indiquée de façon incorrecte dans le fichier %s."},
    {"err_holdpkgs_list",
     "Des valeurs incorrectes sont indiquées pour le paramètre HOLD_PACKAGES dans le fichier de "
     "configuration du programme d'installation des Produits Holvantis."},
    {"err_pupgr_port_old",
     "La collection de ports trouvée sur votre système est obsolète.\n"
     "Elle fournit l'utilitaire portupgrade en version %s ; or la version %s ou ultérieure est "
     "requise pour l'installation du produit."},
    {"err_sysports_install", "L'installation de la collection de ports du système a échoué :"},
    {"err_prodports_install", "L'installation des ports du produit a échoué :"},
    {"err_show_pkglist", "Impossible d'afficher la liste des packages."},
    {"err_mkdir", "Le répertoire %s n'a pas pu être créé : %s"},
    {"err_empty_comp", "Le composant %s ne contient aucun package."},
    {"err_rmfile2", "Impossible de supprimer le fichier %s : %s"},
    {"err_copy1", "Impossible de copier le fichier %s car ce fichier n'existe pas."},
    {"err_copy2",
     "Impossible de copier le fichier %s car il existe un répertoire %s, et non le fichier."},
    {"err_copy3",
     "Impossible de copier le fichier %s vers %s car un fichier portant ce nom existe déjà."},
    {"err_opendir", "L'ouverture du répertoire %s a échoué : %s."},
    {"err_fileread1", "L'ouverture du fichier %s a échoué : %s."},
    {"err_filewrite1", "L'ouverture en écriture du fichier %s a échoué : %s."},
    {"err_fileread2", "La lecture du fichier %s a échoué : %s."},
    {"err_filewrite2", "L'écriture dans le fichier %s a échoué : %s."},
    {"err_mu_link_refused",
     "Impossible de modifier le fichier %s : le lien symbolique %s n'est pas suivi, car il appartient à un utilisateur qui ne possède pas ce vers quoi il pointe."},
    {"err_mu_second_name",
     "Impossible de modifier le fichier %s : %s a plus d'un nom (liens physiques) et n'appartient pas au propriétaire du répertoire qui le contient ; son propriétaire, ses droits et la cible de son lien ne sont donc pas considérés comme fiables."},
    {"err_deb_initobj", "Erreur interne : type de configurateur système incompatible."},
    {"err_pkginst_up2date", "L'utilitaire up2date n'a pas pu installer les packages requis."},
    {"err_pkginst_up2date_exec", "L'exécution de l'utilitaire up2date a échoué."},
    {"err_up2date_configure_failed", "La configuration de l'utilitaire up2date a échoué."},
    {"err_yum_not_found", "L'utilitaire Yum n'est pas installé sur votre système."},
    {"err_yum_version_unsupported",
     "Une version de Yum non prise en charge a été détectée (la version 3.2.22 au minimum est requise).\n"
     "L'installation ne sera pas poursuivie.\n"
     "Veuillez installer les dernières mises à jour sur votre système et réessayer."},
    {"err_pkginst_yum", "L'utilitaire Yum n'a pas pu installer les packages requis."},
    {"err_pkginst_yum_exec", "L'exécution de l'utilitaire Yum a échoué."},
    {"err_zypper_not_found", "L'utilitaire Zypper n'est pas installé sur votre système."},
    {"err_zypper_version_unsupported",
     "Une version de Zypper non prise en charge a été détectée (la version 0.11.6 au minimum est requise).\n"
     "L'installation ne sera pas poursuivie"},
    {"err_addrepo_zypper", "Impossible d'ajouter le dépôt à zypper"},
    {"err_pkginst_zypper", "L'utilitaire Zypper n'a pas pu installer les packages requis."},
    {"err_pkginst_zypper_exec", "L'exécution de l'utilitaire Zypper a échoué."},
    {"err_installation_stopped", "L'installation ne sera pas poursuivie"},
    {"err_noquote_closed",
     "Une valeur entre guillemets n'est pas fermée : le guillemet fermant est absent."},
    {"err_open_missingdir", "Le répertoire %s est introuvable."},
    {"err_prodpkg_read", "La lecture de la liste des packages du produit a échoué."},
    {"err_sysconf_init", "Erreur interne : ordre incorrect des fonctions appelées."},
    {"err_zbag_emptydta", "Réponse incorrecte de ZBAgent."},
    {"err_zbag_error", "ZBAgent n'a pas pu traiter une demande."},
    {"err_zbag_emptysys", "Réponse incorrecte de ZBAgent."},
    {"err_zbag_sendrq", "L'envoi d'une demande à ZBAgent a échoué : %s."},
    {"err_zbag_recvans", "La réception d'une réponse de ZBAgent a échoué : %s."},
    {"err_zbag_parseans", "Réponse incorrecte de ZBAgent."},
    {"err_zbag_badans", "Réponse incorrecte de ZBAgent."},
    {"err_zbag_unknans", "Réponse incorrecte de ZBAgent."},
    {"err_ports_no_template", "Impossible de trouver le modèle de fichier de configuration %s."},
    {"err_download_mkdir", "Impossible de créer le répertoire %s."},
    {"err_download_dir_unsafe", "Le répertoire de téléchargement %s est refusé : %s, qui appartient à %s, %s. Quiconque peut le modifier peut aussi modifier les fichiers téléchargés."},
    {"err_download_dir_other_owner", "n'appartient ni à root ni à l'utilisateur qui exécute le programme d'installation"},
    {"err_download_dir_group_writable", "est accessible en écriture au groupe %s"},
    {"err_download_dir_others_writable", "est accessible en écriture à tous les utilisateurs"},
    {"err_chk_exclusive",
     "Impossible de vérifier si une autre copie du programme d'installation des Produits Holvantis "
     "est en cours d'exécution."},
    {"err_not_root",
     "Le programme d'installation des Produits Holvantis doit être exécuté en tant que root pour "
     "installer ou mettre à jour des produits.\n"
     "Exécutez-le de nouveau en tant que root."},
    {"err_std_fn_not_match_re", "Nom de fichier de package incorrect : %s."},
    {"err_no_pkg_local_src",
     "L'installation de packages FreeBSD depuis une source locale n'est pas prise en charge."},
    {"err_timezone_not_configured",
     "Le fichier /etc/localtime n'existe pas sur le système.\n"
     "Exécutez tzsetup en tant que root pour configurer votre fuseau horaire"},
    {"err_file_create", "Impossible de créer le fichier %s"},
    {"err_param_file_exists",
     "le fichier de paramètres %s existe déjà (%s) et cette exécution ne l'a pas créé : il "
     "est laissé tel quel et rien n'est exporté (supprimez-le si une exécution interrompue "
     "l'a laissé)"},
    {"err_param_file_exists_reason",
     "il existe déjà (%s) et cette exécution ne l'a pas créé : il est laissé tel quel et rien "
     "n'est exporté (supprimez-le si une exécution interrompue l'a laissé)"},
    {"err_export_symlink", "un lien symbolique"},
    {"err_export_regular", "un fichier"},
    {"err_export_other", "pas un fichier ordinaire"},
    {"err_param_file_create", "impossible de créer le fichier de paramètres %s : %s"},
    {"err_ssl_strong_recomended",
     "Attention : Il est recommandé de vous connecter à l'assistant d'installation Web\n"
     "via une connexion sécurisée afin d'empêcher l'interception du mot de passe de\n"
     "l'administrateur par des tiers. Pour cela, exécutez la commande\n"
     "installer_file_name --web-interface --ssl-cert /root/my_server_cert.pem,\n"
     "où /root/my_server_cert.pem est le chemin du fichier de certificat SSL utilisé\n"
     "pour la connexion sécurisée au Panel. Il doit s'agir d'un certificat SSL valide\n"
     "émis par une autorité de certification, ou d'un certificat SSL auto-signé.\n"
     "Si vous comprenez les risques de sécurité et ne voulez pas utiliser de connexion\n"
     "sécurisée, exécutez la commande installer_file_name --web-interface --without-ssl.\n"},
    {"err_not_float_number",
     "La valeur indiquée n'est pas un nombre. Vous ne pouvez utiliser que des chiffres et un point décimal."},
    {"err_not_email",
     "Veuillez indiquer une adresse e-mail au format name@domain, par exemple : admin@example.com"},
    {"err_not_domain",
     "Veuillez indiquer un nom de domaine avec un sous-domaine, par exemple : mail.example.com"},
    {"err_not_hostname",
     "Veuillez indiquer un nom de domaine ou une adresse IP, par exemple : example.com"},
    {"err_not_url", "Veuillez indiquer une URL au format protocol://path"},
    {"err_passwds_missmatch", "Les mots de passe indiqués ne correspondent pas"},
    {"param_path_not_valid", "Le chemin indiqué n'est pas valide."},
    {"param_path_not_full", "Le chemin indiqué n'est pas complet. Veuillez indiquer un chemin complet."},
    {"param_path_not_directory", "Le chemin indiqué n'est pas un répertoire."},
    {"param_path_contains_invalid_characters",
     "Le chemin indiqué contient des caractères non pris en charge. Seuls les caractères de "
     "l'alphabet latin sont pris en charge."},
    {"param_path_not_exists", "Le chemin indiqué n'existe pas."},
    {"param_password_too_short",
     "Le mot de passe indiqué est trop court. Le mot de passe doit comporter au moins %s caractères."},
    {"param_password_too_long",
     "Le mot de passe indiqué est trop long. Le mot de passe ne doit pas dépasser %s caractères."},
    {"param_password_contains_invalid_characters",
     "Le mot de passe indiqué contient des symboles non pris en charge."},
    {"param_password_validation_failed",
     "Le mot de passe indiqué n'a pas pu être validé pour une raison inconnue."},
    {"param_number_out_of_range",
     "La valeur doit être un nombre compris entre %s et %s."},
    {"param_number_too_small",
     "La valeur doit être un nombre supérieur ou égal à %s."},
    {"param_number_too_large",
     "La valeur doit être un nombre inférieur ou égal à %s."},
    {"err_prep_actions_failed",
     "Une erreur s'est produite lors de l'exécution des actions PREP de l'installation (voir le "
     "journal pour plus de détails). L'installation a été annulée."},
    {"err_post_actions_failed",
     "Une erreur s'est produite lors de l'exécution des actions POST de l'installation (voir le "
     "journal pour plus de détails)."},
    {"err_start_remote_monitor_server",
     "Impossible de démarrer le serveur qui signale l'état de l'installation."},
    {"err_webui_not_started", "L'interface Web n'a pas démarré."},
    {"err_webui_start_late", "Elle n'a pas signalé dans les %s secondes que son serveur Web est à l'écoute."},
    {"err_webui_start_ended", "Elle s'est arrêtée avant que son serveur Web ne soit à l'écoute ; consultez le journal pour plus de détails."},
    {"err_webui_launcher_gone", "L'exécution avec --service-mode qui a démarré l'interface Web a cessé d'attendre avant que son serveur Web ne soit à l'écoute ; l'interface Web s'arrête."},
    {"err_webui_secret_not_written", "Le secret n'a pas pu être affiché en entier ; l'interface Web démarrée pour lui a été arrêtée."},
    {"err_set_option_refused",
     "La valeur indiquée avec --set-option pour le paramètre %s du produit %s a été refusée : %s"},
};

}  // namespace

// The macro is given the array by name, so this definition has to stay below it and in the same
// file, because the unnamed namespace hides entries from other translation units. That also lets
// another source file use the name entries without a clash at link time. The array has static
// storage duration, so it stays valid for the whole run of the program. In C++ a const object at
// namespace scope has internal linkage unless an earlier declaration makes it extern, so use of
// this table from other source files depends on such a declaration being visible here.
const MessageTable fr_FR_errors_texts = ZIRADIZI_MESSAGE_TABLE(entries);
