# The Linux stand-in of code signing: a throw-away root (the stand-in's trust store), the
# pinned publisher's signing certificate and a second publisher's, all made at build time
# so no key is ever checked in. The stand-in service signs its installer with them.
find_program(KAVNIR_OPENSSL openssl REQUIRED)
set(KAVNIR_SIGNING_DIR ${CMAKE_BINARY_DIR}/standin_signing CACHE INTERNAL "")
set(KAVNIR_SIGNING_ROOT_FILE ${KAVNIR_SIGNING_DIR}/root.pem CACHE INTERNAL "")
set(KAVNIR_SIGNING_PUBLISHER_CERT ${KAVNIR_SIGNING_DIR}/publisher.pem CACHE INTERNAL "")
set(KAVNIR_SIGNING_PUBLISHER_KEY ${KAVNIR_SIGNING_DIR}/publisher.key CACHE INTERNAL "")
set(KAVNIR_SIGNING_OTHER_CERT ${KAVNIR_SIGNING_DIR}/other.pem CACHE INTERNAL "")
set(KAVNIR_SIGNING_OTHER_KEY ${KAVNIR_SIGNING_DIR}/other.key CACHE INTERNAL "")
set(kavnir_signing_ext ${CMAKE_CURRENT_LIST_DIR}/standin_signing/codesign.ext)
add_custom_command(
    OUTPUT ${KAVNIR_SIGNING_ROOT_FILE} ${KAVNIR_SIGNING_PUBLISHER_CERT} ${KAVNIR_SIGNING_PUBLISHER_KEY}
           ${KAVNIR_SIGNING_OTHER_CERT} ${KAVNIR_SIGNING_OTHER_KEY}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KAVNIR_SIGNING_DIR}
    COMMAND ${KAVNIR_OPENSSL} req -x509 -newkey rsa:2048 -nodes -days 3650
        -subj "/CN=KAVNIR stand-in code signing root" -keyout root.key -out root.pem
        -addext "basicConstraints=critical,CA:TRUE"
        -addext "keyUsage=critical,keyCertSign,cRLSign"
    COMMAND ${KAVNIR_OPENSSL} req -new -newkey rsa:2048 -nodes
        -subj "/CN=${KAVNIR_INSTALLER_PUBLISHER}" -keyout publisher.key -out publisher.csr
    COMMAND ${KAVNIR_OPENSSL} x509 -req -in publisher.csr -CA root.pem -CAkey root.key
        -set_serial 2 -days 825 -extfile ${kavnir_signing_ext} -out publisher.pem
    COMMAND ${KAVNIR_OPENSSL} req -new -newkey rsa:2048 -nodes
        -subj "/CN=Some Other Software Publisher" -keyout other.key -out other.csr
    COMMAND ${KAVNIR_OPENSSL} x509 -req -in other.csr -CA root.pem -CAkey root.key
        -set_serial 3 -days 825 -extfile ${kavnir_signing_ext} -out other.pem
    WORKING_DIRECTORY ${KAVNIR_SIGNING_DIR}
    DEPENDS ${kavnir_signing_ext}
    COMMENT "Making the stand-in code signing root and publisher certificates"
    VERBATIM)
add_custom_target(kavnir_standin_signing
    DEPENDS ${KAVNIR_SIGNING_ROOT_FILE} ${KAVNIR_SIGNING_PUBLISHER_CERT} ${KAVNIR_SIGNING_OTHER_CERT})
