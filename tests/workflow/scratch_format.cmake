# Writes a copy of consensus2/formattable.cc whose input table holds one row
# more, the way a new format is added: id 99, "scratch records", records cut
# like bracket notation, found by --if auto when the first line begins with
# ">scratch". The workflow tests run the program built from it, to show that
# a format added to the table reaches the workflow without editing it.
# Usage: cmake -DSOURCE=formattable.cc -DOUTPUT=copy.cc -P scratch_format.cmake
file(READ "${SOURCE}" text)
set(tableEnd "\n};\n\nconst OutputFormat kOutputFormats[] = {")
string(FIND "${text}" "${tableEnd}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "The end of the input format table was not found in ${SOURCE}")
endif()
set(row "
    {.id = static_cast<InputId>(99), .name = \"scratch records\", .fullName = \"scratch records\",
     .usage = \"scratch records (a test build)\", .read = readBracketInput,
     .splitRecords = splitBracketRecords,
     .looksLike = [](const FirstLines& lines) { return lines.first.starts_with(\">scratch\"); },
     .detectedAs = InputKind::byContent, .guessed = true, .firstRecordName = firstFastaRecordName},")
string(REPLACE "${tableEnd}" "${row}${tableEnd}" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
