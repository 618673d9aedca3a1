// The window layer; its classes join this library as they are written.
