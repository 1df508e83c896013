# Refuses a TOVIK_CONTACT that cannot stand on the About box's last line: the
# address and a full stop must fit in 40 characters. Included by
# CMakeLists.txt; also runs alone, for its test:
#   cmake -DTOVIK_CONTACT=ADDRESS -P CheckContact.cmake
string(LENGTH "${TOVIK_CONTACT}" contactLength)
if(contactLength GREATER 39)
    message(FATAL_ERROR "TOVIK_CONTACT \"${TOVIK_CONTACT}\" is ${contactLength} characters; "
                        "at most 39 fit on the About box's last line with its full stop.")
endif()
if(NOT TOVIK_CONTACT MATCHES "^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+$")
    message(FATAL_ERROR "TOVIK_CONTACT \"${TOVIK_CONTACT}\" is not a plain e-mail address.")
endif()
