# The pages' qmldir as an import by name finds it at run time: the files are
# served at qrc:/<path below app/>, so their paths are taken from qrc:/.
file(READ ${INPUT} content)
string(REGEX REPLACE "prefer [^\n]*\n" "prefer :/\n" content "${content}")
file(WRITE ${OUTPUT} "${content}")
