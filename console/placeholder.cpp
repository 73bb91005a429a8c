// Placeholder until the console library has its sources.
