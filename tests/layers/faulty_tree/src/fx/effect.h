// An effect, for the toolkit to reach up to.
