# The web interface's login secret, certificate path, certificate generation
# and the check of an existing certificate.
ziradizi_unit_test(webserver_certificate_tests
  SOURCES tests/certificate_test.cpp tests/generation_test.cpp tests/certificate_openssl.cpp
  USES webserver_certificate components)
