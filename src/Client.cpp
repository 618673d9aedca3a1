/*
 * Passes the process's arguments to Client::main() and returns its result.
 */
#include "userinterface/client/ClientStart.h"

int main(int argc, char* argv[])
{
    return Client::main(argc, argv);
}
