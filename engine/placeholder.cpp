// Placeholder until the engine library has its sources.
