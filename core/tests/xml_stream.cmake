# The element stream against the whole-document guarded load.
ziradizi_unit_test(xml_stream_tests
  SOURCES tests/xml_stream_test.cpp
  USES core)
