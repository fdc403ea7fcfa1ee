# FreeBSD's /usr/share/mk/bsd.port.mk: hands over to the framework of the
# ports tree. Without PORTSDIR, a port whose tree carries its own Mk/ (such
# as a test's temporary copy) uses that tree, any other /usr/ports.
.if !defined(PORTSDIR)
.if exists(${.CURDIR:H:H}/Mk/bsd.port.mk)
PORTSDIR=	${.CURDIR:H:H}
.else
PORTSDIR=	/usr/ports
.endif
.endif

.include "${PORTSDIR}/Mk/bsd.port.mk"
