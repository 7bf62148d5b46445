# The Linux stand-in of code signing: a throw-away root (the stand-in's trust store), the
# pinned publisher's signing certificate, a second publisher's and one in the pinned
# publisher's name on another key, all made at build time so no key is ever checked in.
# The stand-in service signs its installer with them.
find_program(KAVNIR_OPENSSL openssl REQUIRED)
set(KAVNIR_SIGNING_DIR ${CMAKE_BINARY_DIR}/standin_signing CACHE INTERNAL "")
set(KAVNIR_SIGNING_ROOT_FILE ${KAVNIR_SIGNING_DIR}/root.pem CACHE INTERNAL "")
set(KAVNIR_SIGNING_PUBLISHER_CERT ${KAVNIR_SIGNING_DIR}/publisher.pem CACHE INTERNAL "")
set(KAVNIR_SIGNING_PUBLISHER_KEY ${KAVNIR_SIGNING_DIR}/publisher.key CACHE INTERNAL "")
set(KAVNIR_SIGNING_OTHER_CERT ${KAVNIR_SIGNING_DIR}/other.pem CACHE INTERNAL "")
set(KAVNIR_SIGNING_OTHER_KEY ${KAVNIR_SIGNING_DIR}/other.key CACHE INTERNAL "")
# The pinned publisher's name on a key of its own: what a certificate obtained under the
# publisher's name by someone else would look like.
set(KAVNIR_SIGNING_IMPOSTOR_CERT ${KAVNIR_SIGNING_DIR}/impostor.pem CACHE INTERNAL "")
set(KAVNIR_SIGNING_IMPOSTOR_KEY ${KAVNIR_SIGNING_DIR}/impostor.key CACHE INTERNAL "")
set(kavnir_signing_ext ${CMAKE_CURRENT_LIST_DIR}/standin_signing/codesign.ext)
# Every path is absolute and no command runs inside the signing folder: a generator
# changes into a command's working folder before the first command could create it.
set(kavnir_signing_root_key ${KAVNIR_SIGNING_DIR}/root.key)
set(kavnir_signing_publisher_csr ${KAVNIR_SIGNING_DIR}/publisher.csr)
set(kavnir_signing_other_csr ${KAVNIR_SIGNING_DIR}/other.csr)
set(kavnir_signing_impostor_csr ${KAVNIR_SIGNING_DIR}/impostor.csr)
# The installer publisher's key pin: the release's own, written now, or else the stand-in
# publisher's, read by the same command that makes its certificate. One command and one
# target own every file here: with Makefiles, an output that two targets list is made
# twice at once.
include(${CMAKE_CURRENT_LIST_DIR}/PublisherKeyDigest.cmake)
set(KAVNIR_PUBLISHER_PIN_HEADER ${KAVNIR_GENERATED_DIR}/publisherkeypin.h)
set(kavnir_signing_outputs ${KAVNIR_SIGNING_ROOT_FILE} ${KAVNIR_SIGNING_PUBLISHER_CERT}
    ${KAVNIR_SIGNING_PUBLISHER_KEY} ${KAVNIR_SIGNING_OTHER_CERT} ${KAVNIR_SIGNING_OTHER_KEY}
    ${KAVNIR_SIGNING_IMPOSTOR_CERT} ${KAVNIR_SIGNING_IMPOSTOR_KEY})
set(kavnir_signing_pin_command)
if(KAVNIR_INSTALLER_PUBLISHER_KEY_SHA256)
    kavnir_write_publisher_key_header(${KAVNIR_INSTALLER_PUBLISHER_KEY_SHA256}
                                      ${KAVNIR_PUBLISHER_PIN_HEADER})
else()
    list(APPEND kavnir_signing_outputs ${KAVNIR_PUBLISHER_PIN_HEADER})
    set(kavnir_signing_pin_command
        COMMAND ${CMAKE_COMMAND} -DKAVNIR_PIN_OPENSSL=${KAVNIR_OPENSSL}
            -DKAVNIR_PIN_PEM=${KAVNIR_SIGNING_PUBLISHER_CERT}
            -DKAVNIR_PIN_HEADER=${KAVNIR_PUBLISHER_PIN_HEADER}
            -P ${CMAKE_CURRENT_LIST_DIR}/PublisherKeyDigest.cmake)
endif()
# A certificate under the root: its own key, a request under the given name, and the
# root's signature with the given serial number.
set(kavnir_signing_leaf_commands)
macro(kavnir_add_signing_leaf subject key csr cert serial)
    list(APPEND kavnir_signing_leaf_commands
        COMMAND ${KAVNIR_OPENSSL} req -new -newkey rsa:2048 -nodes
            -subj "/CN=${subject}" -keyout ${key} -out ${csr}
        COMMAND ${KAVNIR_OPENSSL} x509 -req -in ${csr}
            -CA ${KAVNIR_SIGNING_ROOT_FILE} -CAkey ${kavnir_signing_root_key}
            -set_serial ${serial} -days 825 -extfile ${kavnir_signing_ext} -out ${cert})
endmacro()
# The publisher; another publisher; and an impostor with the publisher's name but a key of
# its own, which the publisher pin must refuse.
kavnir_add_signing_leaf("${KAVNIR_INSTALLER_PUBLISHER}" ${KAVNIR_SIGNING_PUBLISHER_KEY}
    ${kavnir_signing_publisher_csr} ${KAVNIR_SIGNING_PUBLISHER_CERT} 2)
kavnir_add_signing_leaf("Some Other Software Publisher" ${KAVNIR_SIGNING_OTHER_KEY}
    ${kavnir_signing_other_csr} ${KAVNIR_SIGNING_OTHER_CERT} 3)
kavnir_add_signing_leaf("${KAVNIR_INSTALLER_PUBLISHER}" ${KAVNIR_SIGNING_IMPOSTOR_KEY}
    ${kavnir_signing_impostor_csr} ${KAVNIR_SIGNING_IMPOSTOR_CERT} 4)

add_custom_command(
    OUTPUT ${kavnir_signing_outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KAVNIR_SIGNING_DIR}
    COMMAND ${KAVNIR_OPENSSL} req -x509 -newkey rsa:2048 -nodes -days 3650
        -subj "/CN=KAVNIR stand-in code signing root" -keyout ${kavnir_signing_root_key}
        -out ${KAVNIR_SIGNING_ROOT_FILE}
        -addext "basicConstraints=critical,CA:TRUE"
        -addext "keyUsage=critical,keyCertSign,cRLSign"
    ${kavnir_signing_leaf_commands}
    ${kavnir_signing_pin_command}
    DEPENDS ${kavnir_signing_ext} ${CMAKE_CURRENT_LIST_DIR}/PublisherKeyDigest.cmake
    COMMENT "Making the stand-in code signing root and publisher certificates"
    VERBATIM)
add_custom_target(kavnir_standin_signing DEPENDS ${kavnir_signing_outputs})
