// Spanish error texts, in the order of the English error texts.
#include "translations/tables.h"

namespace {

// Maps message keys to Spanish texts in a constant array private to this source file, which the
// single table object at the end exposes to the rest of the program. The %s markers carry no
// index, so only their order tells the values apart: err_pkg_dwnld has the package first and the
// error detail second, and rewording must keep that order. Adjacent literals join with nothing
// between them, so "insta" and "lación" give "instalación", and a break between words needs its
// space inside one piece. Some entries are fragments, such as " o ", whose outer spaces matter.
constexpr MessageEntry entries[] = {
    {"err_csv_no_quote",
     "Lista separada por comas incorrecta.\n"
     "Si indica valores que contienen espacios en blanco,\n"
     "escriba cada valor entre comillas dobles."},
    {"err_bad_component", "No ha indicado el nombre del componente en la descripción de un componente."},
    {"err_no_debpartver", "Se ha producido un error interno en DebVersion, línea &lt;line number&gt;"},
    {"err_empty_version", "No se ha indicado la versión. Error en Version, línea 91."},
    {"err_exec_pipefail", "No se pueden crear canalizaciones para la comunicación interna entre procesos."},
    {"err_exec_forkfail", "Error al ejecutar un comando externo: ha fallado la operación fork."},
    {"err_exec_systemfail", "Error al ejecutar un comando externo: ha fallado la operación system()."},
    {"err_exec_pipenoblock",
     "Error al leer la salida del proceso ejecutado: no se puede poner la canalización en modo no bloqueante."},
    {"err_exec_pipenoread", "No se puede leer la salida del proceso ejecutado:"},
    {"err_exec_signal",
     "El proceso ejecutado ha terminado debido a una señal no gestionada recibida del sistema."},
    {"err_exec_cmd_not_found", "Error al ejecutar el comando externo %s: no se ha encontrado el comando"},
    {"err_empty_output", "No se han recibido datos de la utilidad %s."},
    {"err_lock_get", "Error al bloquear el archivo &lt;file name&gt; debido a un error de sistema."},
    {"err_lock_locked", "El Instalador de Productos Holvantis ya se está ejecutando."},
    {"err_lock_file", "Error al bloquear el archivo %s debido a un error de sistema: %s"},
    {"err_lock_shutdown", "No se puede desbloquear el archivo %s"},
    {"err_bad_semnum",
     "Se ha producido un error al intentar bloquear un archivo. Error en Lock, línea .."},
    {"err_lock_failed", "No se puede bloquear el archivo %s: %s"},
    {"err_unlock_failed", "No se puede desbloquear el archivo %s: %s"},
    {"err_lock_test", "No se puede comprobar si el archivo %s está bloqueado: %s"},
    {"err_non_digit", "Formato de número no válido."},
    {"err_bad_pkgtag", "Hay un error en el archivo de configuración del Instalador de Productos Holvantis."},
    {"err_basepkg_noread", "Error interno: la clase Package no admite el método readInfo()"},
    {"err_cache_pkgvers", "Falta el número de versión en la descripción del paquete."},
    {"err_cache_semicolon",
     "Entrada incorrecta en la descripción del paquete: el segundo carácter no son dos puntos."},
    {"err_cache_shortline",
     "Descripción de paquete incorrecta:\n"
     "una de las líneas es demasiado corta para ser una descripción."},
    {"err_cache_multitag", "Entradas duplicadas en la descripción del paquete."},
    {"err_cache_descend", "Descripción de paquete incorrecta."},
    {"err_cache_unexpend", "El archivo está incompleto"},
    {"err_self_upgrade_no_md5sum",
     "No se puede descargar la suma MD5 del nuevo binario del Instalador de Holvantis."},
    {"err_selfupg_avail_ver_too_low",
     "La versión %s descargada no es adecuada para instalar el producto que ha seleccionado."},
    {"err_self_upgrade_no_version", "el instalador descargado no indicó ninguna versión"},
    {"err_unable_to_satisfy_version",
     "No se ha encontrado la versión necesaria '%s' en el servidor.\n"
     "Puede deberse a un error de configuración en el sitio de descarga."},
    {"err_self_upgrade_failed",
     "No se puede obtener la última versión del Instalador de Productos Holvantis: "},
    {"err_deps_nochance",
     "No se pueden instalar los componentes seleccionados debido a problemas de dependencias de paquetes."},
    {"err_bad_deps",
     "No se pueden instalar los componentes seleccionados debido a problemas de dependencias de paquetes."},
    {"err_deps_too_deep",
     "No se pueden instalar los componentes seleccionados: las dependencias de los paquetes son "
     "demasiado complejas para resolverlas (resoluciones de prueba anidadas a más de %s niveles)."},
    {"err_deps_too_complex",
     "No se pueden instalar los componentes seleccionados: las dependencias de los paquetes son "
     "demasiado complejas para resolverlas (más de %s exámenes de paquetes)."},
    {"err_deps_badpkg",
     "No se puede continuar con la instalación hasta que se elimine del sistema el paquete %s."},
    {"err_deps_resolve_build", "No se puede instalar el paquete \"%s\"."},
    {"err_deps_install_build",
     "No se ha podido resolver la dependencia de \"%s\" que requiere\n"
     " el paquete \"%s\"."},
    {"err_get_port_version",
     "No se puede obtener la versión del puerto del directorio %s.\n"
     "No se ha encontrado el directorio."},
    {"err_port_makefile", "No se ha encontrado el Makefile en el puerto %s"},
    {"err_pkg_readinfo",
     "No se puede leer una descripción del puerto %s: final inesperado de la salida de datos."},
    {"err_open_port_makefile", "No se puede abrir %s"},
    {"err_port_mk_options", "No se puede escribir el archivo de opciones del puerto %s:"},
    {"err_port_mk_options_file", "No se puede crear el archivo de opciones %s"},
    {"err_port_bad_option", "Valor de opción inesperado: %s"},
    {"err_options_write", "Se ha producido un error al escribir en el archivo de opciones %s"},
    {"err_bad_regexp", "No se puede compilar la expresión regular '%s': %s"},
    {"err_bad_match_arg",
     "Error interno del instalador: se ha indicado el argumento NULL en lugar de una cadena de texto "
     "(Regexp:match(), line 31)."},
    {"err_regexp_nomem",
     "Durante la búsqueda con una expresión regular, el sistema se ha quedado sin memoria."},
    {"err_bad_subexpr",
     "Error al llamar a la función getNumSubexpr: esta función solo acepta expresiones regulares "
     "que contengan subexpresiones."},
    {"err_bad_subexpr2",
     "Error al llamar a la función matchSub: esta función solo acepta expresiones regulares que "
     "contengan subexpresiones."},
    {"err_regexp_nomem2",
     "Al realizar una búsqueda con una expresión regular, el sistema se ha quedado sin memoria."},
    {"err_bad_submatch",
     "Error al llamar a la función getMatch: esta función solo acepta expresiones regulares que "
     "admitan subcoincidencias."},
    {"err_badmatch",
     "Error al llamar a la función getMatch: esta función no admite subexpresiones. "
     "Las subexpresiones requieren la función matchSub."},
    {"err_rpm_read_config", "Error al inicializar la biblioteca RPM."},
    {"err_deb_info_brief",
     "No se puede obtener la información de los paquetes instalados en el sistema:\n"
     "Error al leer la salida de la utilidad dpkg-query."},
    {"err_deb_info_apt_cache",
     "Error al obtener la información del paquete %s del repositorio apt."},
    {"err_pkg_info_brief",
     "No se puede obtener la información de los paquetes instalados en el sistema:\n"
     "Error al ejecutar la utilidad pkg_info."},
    {"err_rpm_info_brief",
     "No se puede obtener la información de los paquetes instalados en el sistema:\n"
     "Error al leer la salida de la utilidad rpm."},
    {"err_rpm_info_full",
     "No se puede obtener la información detallada de los paquetes instalados en el sistema:"},
    {"err_rpm_info_full_read",
     "No se puede obtener la información detallada de los paquetes instalados en el sistema:\n"
     "Error al abrir la salida de la utilidad rpm."},
    {"err_rpm_info_full_read_done",
     "No se puede obtener la información detallada de los paquetes instalados en el sistema:\n"
     "Error al leer la salida de la utilidad rpm."},
    {"err_spsepval",
     "Hay un error de sintaxis en la línea '%s':\n"
     "debe separar los valores con espacios en blanco."},
    {"err_unkn_comp_status", "estado desconocido del componente."},
    {"err_pupgr_no_port", "Error al buscar el puerto de la utilidad portupgrade."},
    {"err_no_portbal", "No se ha encontrado el archivo %s."},
    {"err_empty_portbal", "El archivo %s está vacío."},
    {"err_bad_ports_url",
     "La URL del archivo de puertos que ha indicado es incorrecta o está incompleta.\n"
     "Debe tener este aspecto: \"ftp://ftp.example.com/pub/FreeBSD/ports/ports.tar.gz\""},
    {"err_tmp_portsdir", "Error al crear un directorio temporal."},
    {"err_unpack_ports", "Error al extraer el archivo de puertos %s:"},
    {"err_unpack_noports", "El archivo de puertos %s no contiene el directorio 'ports'."},
    {"err_ports_makefile", "No se encuentra el archivo %s/Makefile en el archivo de puertos extraído."},
    {"err_cvsup_create",
     "Error al crear el archivo de configuración de cvsup %s a partir de la plantilla %s:"},
    {"err_backup_mkconf", "No se puede crear una copia de seguridad del archivo /etc/make.conf."},
    {"err_mkconf_tune", "No se puede modificar el archivo /etc/make.conf."},
    {"err_mkconf_tmpl_inst", "No se puede instalar la plantilla make.conf en %s"},
    {"err_sysrelease", "Error al detectar el número de versión del sistema."},
    {"err_sysrelease2", "Error al detectar el número de versión del sistema."},
    {"err_sysarch", "Error al detectar el tipo de arquitectura del sistema."},
    {"err_pktools_tmpl",
     "Error al crear el archivo de configuración de pkgtools:\n"
     "No se puede abrir la plantilla %s."},
    {"err_pkgtools_wrt",
     "Error al crear el archivo de configuración de pkgtools:\n"
     "No se puede escribir en el archivo %s."},
    {"err_pkg_tools_mlt",
     "Error al crear el archivo de configuración de pkgtools:\n"
     "La plantilla %s contiene varias sustituciones."},
    {"err_pktools_nosubst",
     "Error al crear el archivo de configuración de pkgtools:\n"
     "La plantilla %s no contiene sustituciones."},
    {"err_pim_install",
     "No se puede copiar el archivo tarvo.install.mk en el directorio de destino %s."},
    {"err_cvsuping", "No se pueden actualizar los puertos del sistema con la utilidad cvsup:"},
    {"err_make_idx", "Error al generar el archivo de índice de puertos."},
    {"err_portopt_get", "Error al obtener los valores predeterminados de las opciones del puerto %s"},
    {"err_port_idx", "Error al añadir la descripción de los puertos del producto al índice de puertos:"},
    {"err_inf3_parse", "Error de sintaxis en el archivo %s:\n%s"},
    {"err_inf3_root", "No se ha encontrado un elemento raíz XML en el archivo %s"},
    {"err_inf3_nonprod", "Error de sintaxis en el archivo %s:\nel nombre del elemento raíz es incorrecto."},
    {"err_inf3_noid", "No se ha encontrado el atributo 'id' del elemento raíz en el archivo %s"},
    {"err_prod_keypkg", "No se ha encontrado la lista de paquetes clave del producto en el archivo %s"},
    {"err_inf3_norel", "No hay ninguna lista de versiones del producto en el archivo %s"},
    {"err_inf3_relid", "El atributo 'id' de versión no se ha encontrado en el archivo %s, en %s"},
    {"err_inf3_relname", "El atributo 'name' de versión no se ha encontrado en el archivo %s, en %s"},
    {"err_inf3_relver", "El atributo 'version' de versión no se ha encontrado en el archivo %s, en %s"},
    {"err_inf3_upgalw",
     "El atributo 'upgrade_allowed_from' de versión no se ha encontrado en el archivo %s, en %s"},
    {"err_inf3_vndr", "El atributo 'os_vendor' de compilación no se ha encontrado en el archivo %s, en %s"},
    {"err_inf3_osname", "El atributo 'os_name' de compilación no se ha encontrado en el archivo %s, en %s"},
    {"err_inf3_osver", "El atributo 'os_version' de compilación no se ha encontrado en el archivo %s, en %s"},
    {"err_inf3_osarch", "El atributo 'os_arch' de compilación no se ha encontrado en el archivo %s en %s"},
    {"err_inf3_bcfg", "El atributo 'config' de compilación no se ha encontrado en el archivo %s, en %s"},
    {"err_missing_attr", "No se ha encontrado el atributo %s."},
    {"err_inf_fname", "El atributo 'config' de compilación está vacío."},
    {"err_config_parse", "Error de sintaxis en el archivo %s:\n%s"},
    {"err_binf3_build", "El nombre del elemento raíz es incorrecto en el archivo %s"},
    {"err_ports_file", "No se ha encontrado la lista de archivos de puertos en el archivo %s"},
    {"err_binf3_comps", "No se ha encontrado la lista de componentes del producto en el archivo %s"},
    {"err_binf3_compkey", "La lista de paquetes clave del componente %s está vacía."},
    {"err_binf3_nocomps2", "La lista de componentes del producto está vacía."},
    {"err_comp_instalr", "El componente %s ya está instalado."},
    {"err_comp_notavail", "El componente %s no está disponible."},
    {"err_comp_required",
     "No se puede excluir el componente %s:\nes un componente necesario."},
    {"err_no_inst_types",
     "No puede seleccionar un tipo de instalación para un producto que ya está instalado."},
    {"err_no_such_inst_type",
     "El producto %s no tiene el tipo de insta"
     "lación '%s'. Sus tipos de instalación so"
     "n:"},
    {"err_no_component_named", "Ningún componente del producto %s se llama %s."},
    {"err_no_component_named_or", " o "},
    {"err_misheaders",
     "Los archivos de configuración %s y %s del Instalador de Productos Holvantis contienen listas "
     "de paquetes que no coinciden."},
    {"err_incompatible_products",
     "Los productos '%s' y '%s' no pueden instalarse en el mismo servidor."},
    {"err_build_incomp",
     "La versión de compilación que ha intentado instalar no es adecuada para su sistema operativo."},
    {"err_curl_init", "Error al inicializar la biblioteca 'curl'."},
    {"err_srcs_empty",
     "No se pueden obtener los paquetes porque no ha indicado desde dónde descargarlos."},
    {"err_curl_setup", "Error al configurar la biblioteca 'curl' para descargar el paquete."},
    {"err_pkg_dwnld", "Error al descargar el paquete %s:\n%s"},
    {"err_srclist_backup", "Error al hacer una copia de seguridad del archivo %s:"},
    {"err_aptget_update_exec", "Error al actualizar la caché de apt."},
    {"err_apt_source_line",
     "El archivo de configuración del Instalador de Productos Holvantis contiene una referencia "
     "incorrecta al repositorio de paquetes APT: %s"},
    {"err_apt_login",
     "Las credenciales de la URL %s no se pueden pasar a APT:\n"
     "su archivo de credenciales no admite un nombre de usuario vacío ni espacios o caracteres de control\n"
     "en el nombre de usuario o la contraseña, ni siquiera con codificación porcentual."},
    {"err_zypper_login",
     "Las credenciales de la URL %s no se pueden pasar a zypper:\n"
     "su archivo de credenciales no admite un nombre de usuario vacío, caracteres de control ni espacios\n"
     "al principio o al final del nombre de usuario o la contraseña, ni siquiera con codificación porcentual."},
    {"err_misfile", "No se ha encontrado el archivo %s."},
    {"err_mk5check",
     "La suma de comprobación MD5 del archivo %s no coincide con el valor indicado en el archivo de "
     "configuración."},
    {"err_sha256check",
     "La suma de comprobación SHA-256 del archivo %s no coincide con el valor indicado en el archivo de "
     "configuración."},
    {"err_no_apt", "No se ha encontrado la utilidad 'apt' en el sistema."},
    {"err_debinstall", "Se ha producido un error al intentar instalar los paquetes."},
    {"err_deb_inst_exec", "Error al ejecutar un comando de instalación de paquetes."},
    {"err_deb_options", "No se pueden pasar las opciones de instalación predeterminadas a los paquetes."},
    {"err_debconf_exec",
     "No se puede ejecutar debconf para pasar las opciones de instalación predeterminadas a los paquetes."},
    {"err_rmhold",
     "No se puede eliminar el paquete %s porque ha indicado al sistema que no lo haga."},
    {"err_downgrade",
     "Tiene instalada en su sistema una versión más reciente del paquete %s.\n"
     "La instalación no continuará.\n"
     " \n"
     "Para instalar el producto, debe añadir el repositorio de paquetes del fabricante\n"
     "como fuente adicional. Cree el archivo .ziradizirc en el directorio /root/\n"
     "(o ábralo si ya existe) y añádale la siguiente línea:\n"
     " \n"
     "ADDITIONAL_SOURCE=\"<type>, <priority>, <url>, <username>, <password>\"\n"
     " \n"
     "donde <type> debe ser \"repomd\", <priority> es un número de 1 a 999\n"
     "(999 es la prioridad más alta), <url> es la dirección del repositorio de\n"
     "paquetes del fabricante, y <username> y <password> son el nombre de usuario y la\n"
     "contraseña para acceder al repositorio (ambos opcionales).\n"
     " \n"
     "Guarde el archivo, salga del editor y vuelva a ejecutar el instalador."},
    {"err_hold_replace",
     "No se puede sustituir el paquete %s porque ha indicado al sistema que no lo haga."},
    {"err_kernel_depsproblem", "No se puede instalar el paquete del kernel."},
    {"err_inst_rpms_cmd", "Se ha producido un error durante la instalación de los paquetes."},
    {"err_inst_rpms_cmd_exec", "Error al ejecutar un comando de instalación de paquetes."},
    {"err_inst_msh",
     "No se puede instalar un paquete basado en shell debido a un ciclo de dependencias."},
    {"err_inst_shpkg", "Se ha producido un error durante la instalación del paquete %s."},
    {"err_exec_shpkg", "Error al ejecutar un comando de instalación de paquetes."},
    {"err_unkn_pkgtype", "Error interno en Installer, línea 251: tipo de paquete desconocido."},
    {"err_rpmtrans_pipe",
     "No se puede ejecutar una transacción RPM.\nError al crear una canalización: %s"},
    {"err_rpmtrans_fork",
     "No se puede ejecutar una transacción RPM.\nError al realizar una operación fork: %s"},
    {"err_rpmtrans_noblock",
     "No se puede ejecutar una transacción RPM.\n"
     "Error al poner una canalización en modo no bloqueante:\n"
     "%s"},
    {"err_rpmtrans_read",
     "Se ha producido un error durante la ejecución de una transacción RPM:\n"
     "error al leer de una canalización."},
    {"err_rpmtrans_sig",
     "Se ha producido un error durante la ejecución de una transacción RPM:\n"
     "se ha recibido del sistema una señal no gestionada."},
    {"err_rpmtrans_failed", "Se ha producido un error durante la instalación de los paquetes."},
    {"err_prep_group",
     "No se pueden instalar los paquetes solicitados porque hay problemas de dependencias de paquetes."},
    {"err_port_inst", "Se han producido errores durante la instalación de un paquete del puerto %s."},
    {"err_port_inst_exec",
     "Error al ejecutar el comando de instalación de un paquete del puerto %s."},
    {"err_malfrm_src", "Ha indicado una fuente adicional de forma incorrecta."},
    {"err_undef_wmode", "Error interno en main, línea 348: modo de funcionamiento desconocido."},
    {"err_rel_notfound",
     "La versión que ha indicado no existe en el servidor.\n"
     "Para saber qué versiones están disponibles, ejecute la utilidad Instalador de Productos "
     "Holvantis con la opción --show-releases."},
    {"err_rel_notsupp", "La versión que ha seleccionado no está disponible para su sistema operativo."},
    {"err_rel_nocurrent", "El producto con el ID %s no está instalado en el servidor"},
    {"err_no_command",
     "No ha indicado ninguna opción de comando.\n"
     "Para obtener una lista de las opciones de comando, ejecute la utilidad Instalador de "
     "Productos Holvantis con la opción --help."},
    {"err_kern_inst",
     "Los paquetes seleccionados para la instalación incluyen un nuevo kernel del sistema operativo.\n"
     "Para permitir la instalación del kernel, ejecute la utilidad Instalador de Productos "
     "Holvantis con la opción --allow-kernel-install."},
    {"err_no_space",
     "No hay suficiente espacio libre en disco para instalar los paquetes en el directorio %s."},
    {"err_no_space2",
     "No se ha podido descargar el archivo, probablemente por falta de espacio libre en disco.\n"},
    {"err_mirr_src",
     "Solo se puede crear un mirror a partir de una fuente de actualizaciones de red.\n"
     "No se puede crear un mirror de una fuente de actualizaciones local."},
    {"err_build_notfound",
     "Ha indicado una compilación del producto que no está disponible.\n"
     "Indique otra compilación con la opción --mirror-os."},
    {"err_mirror_distfiles", "Error al descargar el índice de distfiles."},
    {"err_rcfile_open",
     "No se puede abrir el archivo de configuración %s del Instalador de Productos Holvantis."},
    {"err_mirror_order",
     "Ha indicado las opciones en un orden incorrecto.\n"
     "La opción --select-release-id debe preceder a la opción --mirror-os."},
    {"err_unkn_option",
     "Ha indicado una opción desconocida.\n"
     "Para obtener una lista de opciones, ejecute la utilidad Instalador de Productos Holvantis "
     "con la opción --help."},
    {"err_unkn_arg",
     "Error al analizar la línea de comandos: no debe haber más argumentos después de las opciones.\n"
     "Se han encontrado los siguientes argumentos después de la última opción:\n"},
    {"err_option_empty", "La opción %s necesita un valor, pero se indicó uno vacío."},
    {"err_cmd_override",
     "Ha indicado una combinación de opciones incorrecta.\n"
     "Las opciones %s y %s no pueden utilizarse juntas.\n"
     "Consulte la página de ayuda del instalador para obtener más información (ejecute el "
     "Instalador de Productos Holvantis con la opción --help)."},
    {"err_comp_sel",
     "Ha indicado opciones que no pueden utilizarse juntas: --install-everything y "
     "--install-component.\n"
     "Decida si desea instalar todos los componentes o solo los seleccionados y utilice la opción "
     "correspondiente."},
    {"err_bool_val",
     "Ha indicado un valor '%s' incorrecto para el parámetro '%s'.\n"
     "Con este parámetro sólo puede usar los valores 'yes' o 'no'."},
    {"err_rc_syntax", "Error de sintaxis en el archivo de configuración del Instalador de Productos Holvantis:"},
    {"err_rc_param", "Parámetro desconocido en el archivo rc: "},
    {"err_rc_line",
     "'%s'\nTodas las líneas deben tener el formato 'parameter_name=parameter_value'."},
    {"err_rc_eqsign",
     "'%s'.\n"
     "Falta un signo igual (=).\n"
     "Todas las líneas deben tener el formato 'parameter_name=parameter_value'."},
    {"err_rc_value",
     "'%s' - falta el valor del parámetro.\n"
     "Todas las líneas deben tener el formato 'parameter_name=parameter_value'."},
    {"err_rc_name_letter", "'%s' - los nombres de parámetro deben empezar por una letra."},
    {"err_rc_unknown_param", "Parámetro desconocido en el archivo rc: '%s'"},
    {"err_bad_src_nargs",
     "Ha indicado una fuente adicional de forma incorrecta:\n"
     "debe indicar tres o cinco parámetros."},
    {"err_src_args", "Definición incorrecta de la fuente adicional: '%s'"},
    {"err_url_userinfo_blank",
     "La URL %s contiene un espacio o un carácter de control\n"
     "en el nombre de usuario o la contraseña, por lo que no se puede descargar.\n"
     "Escriba esos caracteres con codificación porcentual."},
    {"err_url_scheme",
     "La URL %s tiene el esquema '%s', por lo que no se puede descargar:\n"
     "solo se descargan URL http, https y ftp.\n"
     "Indique una URL de ese tipo o una ruta local."},
    {"err_src_priority",
     "Ha indicado una fuente adicional con la opción --add-source de forma incorrecta:\n"
     "debe indicar una prioridad en el intervalo de 1 a 999."},
    {"err_src_xmlblist",
     "No puede utilizar las opciones --enable-xml-output y --show-os-list a la vez."},
    {"err_md5_pre", "Error al calcular la suma de comprobación MD5 del archivo %s."},
    {"err_rpmdb_open", "Error al abrir la base de datos RPM."},
    {"err_pkgopen", "No se puede instalar el paquete %s porque ha fallado la apertura del archivo del paquete."},
    {"err_pkgread_rpmts",
     "No se puede instalar el paquete %s porque ha fallado la lectura de la cabecera del paquete."},
    {"err_pkg_instadd",
     "No se puede instalar el paquete %s porque ha fallado su adición a la transacción RPM."},
    {"err_rpmtrans_check",
     "Error al instalar los paquetes:\n"
     "el Instalador de Productos Holvantis no ha podido resolver las dependencias de los paquetes."},
    {"err_rpmtrans_err", "Se ha producido un error durante la instalación de los paquetes."},
    {"err_pkgread", "Error al leer el archivo del paquete %s."},
    {"err_ungzip_repodata_primary", "No se puede extraer el archivo %s:"},
    {"err_repodata_badnumber", "Formato de número no válido en el archivo %s,  %s."},
    {"err_ungzip_repodata_filelist", "No se puede extraer el archivo %s:"},
    {"err_repodata_sync",
     "Los archivos de configuración de repodata %s y %s contienen listas de paquetes que no coinciden."},
    {"err_repodata_sync2",
     "Los archivos de configuración de repodata %s y %s contienen listas de paquetes que no coinciden."},
    {"err_repodata_depname", "Error en el repositorio repodata '%s'.\nFalta el nombre de una dependencia."},
    {"err_repodata_badcond",
     "Error en el repositorio repodata '%s': condición desconocida '%s' en la descripción de una dependencia."},
    {"err_repodata_checksum",
     "La suma de comprobación %s del archivo %s no coincide con la que indica el repositorio repodata '%s'."},
    {"err_repodata_cksumtype",
     "El repositorio repodata '%s' asigna al archivo %s un tipo de suma de comprobación no admitido '%s'."},
    {"err_repodata_nodata",
     "El archivo repodata/repomd.xml del repositorio repodata '%s' no indica ningún archivo %s."},
    {"err_syscache_open", "Error al abrir el archivo %s."},
    {"err_syscache_read", "Error al leer una descripción de paquetes del archivo %s."},
    {"err_no_cm", "Error interno en SourceSysStd, línea 36: falta el objeto ComponentManager."},
    {"err_bad_prodverfile", "Error en el archivo de descripción del producto %s."},
    {"err_user_lost", "Acaba de finalizar la sesión pulsando Ctrl + D."},
    {"err_bad_keypackages", "La lista de paquetes clave está indicada incorrectamente en el archivo %s."},
    {"err_holdpkgs_list",
     "Se han indicado valores incorrectos para el parámetro HOLD_PACKAGES en el archivo de "
     "configuración del Instalador de Productos Holvantis."},
    {"err_pupgr_port_old",
     "La colección de puertos encontrada en su sistema está obsoleta.\n"
     "Proporciona la versión %s de la utilidad portupgrade; sin embargo, para instalar el producto "
     "se necesita la versión %s o posterior."},
    {"err_sysports_install", "Error al instalar la colección de puertos del sistema:"},
    {"err_prodports_install", "Error al instalar los puertos del producto:"},
    {"err_show_pkglist", "No se puede mostrar la lista de paquetes."},
    {"err_mkdir", "Error al crear el directorio %s: %s"},
    {"err_empty_comp", "No hay paquetes en el componente %s."},
    {"err_rmfile2", "No se puede eliminar el archivo %s: %s"},
    {"err_copy1", "No se puede copiar el archivo %s porque no existe tal archivo."},
    {"err_copy2",
     "No se puede copiar el archivo %s porque hay un directorio %s, pero no el archivo."},
    {"err_copy3",
     "No se puede copiar el archivo %s en %s porque ya existe un archivo con ese nombre."},
    {"err_opendir", "Error al abrir el directorio %s: %s."},
    {"err_fileread1", "Error al abrir el archivo %s: %s."},
    {"err_filewrite1", "Error al abrir el archivo %s para escritura: %s."},
    {"err_fileread2", "Error al leer el archivo %s: %s."},
    {"err_filewrite2", "Error al escribir en el archivo %s: %s."},
    {"err_mu_link_refused",
     "No se puede modificar el archivo %s: no se sigue el enlace simbólico %s porque pertenece a un usuario que no es propietario de aquello a lo que apunta."},
    {"err_mu_second_name",
     "No se puede modificar el archivo %s: %s tiene más de un nombre (enlaces duros) y no pertenece al propietario del directorio que lo contiene, por lo que no se confía en su propietario, sus permisos ni el destino de su enlace."},
    {"err_deb_initobj", "Error interno: tipo de configurador del sistema incompatible."},
    {"err_pkginst_up2date", "La utilidad up2date no ha podido instalar los paquetes necesarios."},
    {"err_pkginst_up2date_exec", "Error al ejecutar la utilidad up2date."},
    {"err_up2date_configure_failed", "Error al configurar la utilidad up2date."},
    {"err_yum_not_found", "La utilidad Yum no está instalada en su sistema."},
    {"err_yum_version_unsupported",
     "Se ha detectado una versión de Yum no compatible (se necesita como mínimo la 3.2.22).\n"
     "La instalación no continuará.\n"
     "Instale las últimas actualizaciones en su sistema y vuelva a intentarlo."},
    {"err_pkginst_yum", "La utilidad Yum no ha podido instalar los paquetes necesarios."},
    {"err_pkginst_yum_exec", "Error al ejecutar la utilidad Yum."},
    {"err_zypper_not_found", "La utilidad Zypper no está instalada en su sistema."},
    {"err_zypper_version_unsupported",
     "Se ha detectado una versión de Zypper no compatible (se necesita como mínimo la 0.11.6).\n"
     "La instalación no continuará"},
    {"err_addrepo_zypper", "No se puede añadir el repositorio a zypper"},
    {"err_pkginst_zypper", "La utilidad Zypper no ha podido instalar los paquetes necesarios."},
    {"err_pkginst_zypper_exec", "Error al ejecutar la utilidad Zypper."},
    {"err_installation_stopped", "La instalación no continuará"},
    {"err_noquote_closed", "Un valor entre comillas no está cerrado: falta la comilla de cierre."},
    {"err_open_missingdir", "No se ha encontrado el directorio %s."},
    {"err_prodpkg_read", "Error al leer la lista de paquetes del producto."},
    {"err_sysconf_init", "Error interno: secuencia incorrecta de funciones llamadas."},
    {"err_zbag_emptydta", "Respuesta incorrecta de ZBAgent."},
    {"err_zbag_error", "ZBAgent no ha podido procesar una solicitud."},
    {"err_zbag_emptysys", "Respuesta incorrecta de ZBAgent."},
    {"err_zbag_sendrq", "Error al enviar una solicitud a ZBAgent: %s."},
    {"err_zbag_recvans", "Error al recibir una respuesta de ZBAgent: %s."},
    {"err_zbag_parseans", "Respuesta incorrecta de ZBAgent."},
    {"err_zbag_badans", "Respuesta incorrecta de ZBAgent."},
    {"err_zbag_unknans", "Respuesta incorrecta de ZBAgent."},
    {"err_ports_no_template", "No se encuentra la plantilla del archivo de configuración %s."},
    {"err_download_mkdir", "No se puede crear el directorio %s."},
    {"err_download_dir_unsafe", "Se rechaza el directorio de descargas %s: %s, cuyo propietario es %s, %s. Quien pueda modificarlo podrá modificar también los archivos descargados."},
    {"err_download_dir_other_owner", "no pertenece ni a root ni al usuario que ejecuta el instalador"},
    {"err_download_dir_group_writable", "puede ser escrito por el grupo %s"},
    {"err_download_dir_others_writable", "puede ser escrito por cualquier usuario"},
    {"err_chk_exclusive",
     "No se puede comprobar si se está ejecutando otra copia del Instalador de Productos Holvantis."},
    {"err_not_root",
     "El Instalador de Productos Holvantis debe ejecutarse como root para instalar o actualizar "
     "productos.\n"
     "Vuelva a ejecutarlo como root."},
    {"err_std_fn_not_match_re", "Nombre de archivo de paquete incorrecto: %s."},
    {"err_no_pkg_local_src",
     "No se admite la instalación de paquetes de FreeBSD desde una fuente local."},
    {"err_timezone_not_configured",
     "No existe el archivo /etc/localtime en el sistema.\n"
     "Ejecute tzsetup como root para configurar su zona horaria"},
    {"err_file_create", "No se puede crear el archivo %s"},
    {"err_param_file_exists",
     "el archivo de parámetros %s ya existe (%s) y esta ejecución no lo creó: se deja tal "
     "como está y no se exporta nada (elimínelo si lo dejó una ejecución interrumpida)"},
    {"err_param_file_exists_reason",
     "ya existe (%s) y esta ejecución no lo creó: se deja tal como está y no se exporta nada "
     "(elimínelo si lo dejó una ejecución interrumpida)"},
    {"err_export_symlink", "un enlace simbólico"},
    {"err_export_regular", "un archivo"},
    {"err_export_other", "no es un archivo normal"},
    {"err_param_file_create", "no se puede crear el archivo de parámetros %s: %s"},
    {"err_ssl_strong_recomended",
     "Aviso: Se recomienda conectarse al asistente de instalación web mediante una\n"
     "conexión segura para evitar que terceros intercepten la contraseña del\n"
     "administrador. Para ello, ejecute el comando\n"
     "installer_file_name --web-interface --ssl-cert /root/my_server_cert.pem,\n"
     "donde /root/my_server_cert.pem es la ruta al archivo del certificado SSL que\n"
     "se utiliza para la conexión segura con el Panel. Debe ser un certificado SSL\n"
     "válido emitido por una autoridad de certificación o un certificado SSL\n"
     "autofirmado.\n"
     "Si entiende los riesgos de seguridad y no desea utilizar una conexión segura,\n"
     "ejecute el comando installer_file_name --web-interface --without-ssl.\n"},
    {"err_not_float_number",
     "El valor indicado no es un número. Solo puede utilizar dígitos y un punto decimal."},
    {"err_not_email",
     "Indique una dirección de correo electrónico con el formato nombre@dominio, por ejemplo: "
     "usuario@ejemplo.com"},
    {"err_not_domain",
     "Indique un nombre de dominio con un subdominio, por ejemplo: correo.example.com"},
    {"err_not_hostname",
     "Indique un nombre de dominio o una dirección IP, por ejemplo: example.com"},
    {"err_not_url", "Indique una URL con el formato protocol://path"},
    {"err_passwds_missmatch", "Las contraseñas indicadas no coinciden"},
    {"param_path_not_valid", "La ruta indicada no es válida."},
    {"param_path_not_full", "La ruta indicada no es completa. Indique una ruta completa."},
    {"param_path_not_directory", "La ruta indicada no es un directorio."},
    {"param_path_contains_invalid_characters",
     "La ruta indicada contiene caracteres no admitidos. Solo se admiten caracteres del alfabeto latino."},
    {"param_path_not_exists", "La ruta indicada no existe."},
    {"param_password_too_short",
     "La contraseña indicada es demasiado corta. La contraseña debe tener al menos %s caracteres."},
    {"param_password_too_long",
     "La contraseña indicada es demasiado larga. La contraseña no debe tener más de %s caracteres."},
    {"param_password_contains_invalid_characters", "La contraseña indicada contiene símbolos no admitidos."},
    {"param_password_validation_failed",
     "No se ha podido validar la contraseña indicada por un motivo desconocido."},
    {"param_number_out_of_range",
     "El valor debe ser un número entre %s y %s."},
    {"param_number_too_small",
     "El valor debe ser un número mayor o igual que %s."},
    {"param_number_too_large",
     "El valor debe ser un número menor o igual que %s."},
    {"err_prep_actions_failed",
     "Se ha producido un error al realizar las acciones PREP de la instalación (consulte el registro "
     "para ver los detalles). Se ha deshecho la instalación."},
    {"err_post_actions_failed",
     "Se ha producido un error al realizar las acciones POST de la instalación (consulte el registro "
     "para ver los detalles)."},
    {"err_start_remote_monitor_server",
     "No se puede iniciar el servidor que informa del estado de la instalación."},
    {"err_webui_not_started", "La interfaz web no se ha iniciado."},
    {"err_webui_start_late", "No ha informado en %s segundos de que su servidor web esté a la escucha."},
    {"err_webui_start_ended", "Ha terminado antes de que su servidor web estuviera a la escucha; consulte el registro para ver los detalles."},
    {"err_webui_launcher_gone", "La ejecución con --service-mode que inició la interfaz web dejó de esperar antes de que su servidor web estuviera a la escucha; la interfaz web termina."},
    {"err_webui_secret_not_written", "No se ha podido mostrar el secreto completo; se ha detenido la interfaz web iniciada para él."},
    {"err_set_option_refused",
     "Se ha rechazado el valor indicado con --set-option para el parámetro %s del producto %s: %s"},
};

}  // namespace

// Sits outside the unnamed namespace because entries cannot be named from another source file, so
// this object is the way to reach the texts. A const object at namespace scope has internal
// linkage in C++ unless an earlier declaration makes it extern, so the name and type here must
// stay in step with any such declaration. The macro is given the array by its own name, where its
// type still includes the number of entries, so no count is written by hand when a message is
// added or removed. The array has static storage duration and lasts until the program ends.
const MessageTable es_ES_errors_texts = ZIRADIZI_MESSAGE_TABLE(entries);
