# Writes the SHA-256 of the built catalogue (CATALOGUE) into a header
# (OUTPUT), so that the programs load only the file this build made.
file(SHA256 "${CATALOGUE}" digest)
file(WRITE "${OUTPUT}"
  "// Made by the build from the catalogue lrelease wrote; do not edit.\n"
  "#pragma once\n"
  "#include <string_view>\n"
  "namespace tovrin::translation {\n"
  "inline constexpr std::string_view kEnglishCatalogueSha256 = \"${digest}\";\n"
  "}\n")
