# Writes the viewer's desktop entry at install time, for the prefix installed into (run by
# `cmake --install`; NUX_DESKTOP_IN, NUX_DESKTOP_OUT and NUX_INSTALL_VIEW are set before).
#
# The launcher's path is quoted as freedesktop.org's desktop entry format asks of an Exec key, so a
# prefix with a blank or another reserved character still launches: inside the double quotes,
# '"', '`', '$' and '\' get a backslash; then, the value being a string of the entry, every
# backslash is doubled and '%' (a field code) is written '%%'.
set(_exec "${NUX_INSTALL_VIEW}")
string(REPLACE "\\" "\\\\" _exec "${_exec}")
string(REPLACE "\"" "\\\"" _exec "${_exec}")
string(REPLACE "`" "\\`" _exec "${_exec}")
string(REPLACE "$" "\\$" _exec "${_exec}")
string(REPLACE "\\" "\\\\" _exec "${_exec}")
string(REPLACE "%" "%%" _exec "${_exec}")
set(NUX_DESKTOP_EXEC "\"${_exec}\"")
configure_file("${NUX_DESKTOP_IN}" "${NUX_DESKTOP_OUT}" @ONLY)
message(STATUS "Installing: ${NUX_DESKTOP_OUT}")
