# The yum helper program (package_tools/yum/yum_install.py): it keeps to what
# Python 2.4 and Python 3 both accept, and its contract holds against the
# scripted yum library of tests/standins/pyfakes. The contract table runs the
# helper under ZIRADIZI_YUM_HELPER_PYTHON, so that a developer who has a
# Python 2 can run the same table under it.
ziradizi_python_text_check(yum_install ${CMAKE_CURRENT_SOURCE_DIR}/yum/yum_install.py 2.4)

set(ZIRADIZI_YUM_HELPER_PYTHON /usr/bin/python3 CACHE FILEPATH
  "Interpreter that runs the yum helper in its contract test")
add_test(NAME yum_install.contract
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/yum_install_test.py
          --interpreter ${ZIRADIZI_YUM_HELPER_PYTHON}
          --helper ${CMAKE_CURRENT_SOURCE_DIR}/yum/yum_install.py
          --fakes ${PROJECT_SOURCE_DIR}/tests/standins/pyfakes)
set_tests_properties(yum_install.contract PROPERTIES LABELS unit)
