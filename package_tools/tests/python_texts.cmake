# The Python programs that the installer writes onto servers run under the
# servers' old Python 2 as well as under Python 3. The subset check (Python 2
# grammar, then a lint of what the oldest interpreter lacks) is checked
# against a table of constructs itself.
add_test(NAME python_subset_check
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/python_subset_check_test.py)
set_tests_properties(python_subset_check PROPERTIES LABELS unit)

# ziradizi_python_text_check(<name> <file> 2.4|2.2): the test
# python_text.<name> runs the subset check over <file> for that oldest
# interpreter.
function(ziradizi_python_text_check name file oldest)
  add_test(NAME python_text.${name}
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/python_subset_check.py
            --oldest ${oldest} ${file})
  set_tests_properties(python_text.${name} PROPERTIES LABELS unit)
endfunction()
