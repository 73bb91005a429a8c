// Placeholder until the interp library has its sources.
