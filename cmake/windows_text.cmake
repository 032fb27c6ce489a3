# cmake -D INPUT=FILE -D OUTPUT=FILE [-D GROFF=PROGRAM] -P windows_text.cmake
# Writes INPUT as plain text with CR LF line ends, for the Windows zip; with
# GROFF, INPUT is a manual page, set as text first, without the overstrikes
# that make bold and underlining on a terminal.
if(GROFF)
  execute_process(COMMAND ${GROFF} -t -man -Tascii -P-cbou ${INPUT} OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
