# Fails, naming the tools a test needs and where they come from.
message(FATAL_ERROR "missing: ${TOOLS}; run scripts/install-deps.sh")
