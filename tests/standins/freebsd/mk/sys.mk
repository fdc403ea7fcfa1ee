# System make file of the stand-in make (FreeBSD's /usr/share/mk/sys.mk):
# -V prints expanded values, as FreeBSD's make does, and the administrator's
# /etc/make.conf is read, so that the installer's tuning is what make sees.
.MAKE.EXPAND_VARIABLES= yes

.if exists(/etc/make.conf)
.include "/etc/make.conf"
.endif
