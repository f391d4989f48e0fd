"""The virtual board as the campaign runs it: a process with a journal, its field changed on its standard input."""

import queue
import signal
import subprocess
import threading

ANSWER_WAIT = 20.0  # seconds for a control answer on a loaded machine


class BoardGone(Exception):
    pass


class Board:
    def __init__(self, program, journal, options):
        self.journal = journal
        self.argv = [program, "--control", "--journal", journal] + options
        self.process = subprocess.Popen(self.argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read_lines, daemon=True).start()
        self.port = self._next_line()
        self.killed = False

    def _read_lines(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def _next_line(self):
        try:
            line = self.lines.get(timeout=ANSWER_WAIT)
        except queue.Empty:
            line = None
        if line is None:
            raise BoardGone(f"{' '.join(self.argv)}: no answer; it said: {self.process.stderr.read()}")
        return line

    def control(self, command):
        """Sends one control command and returns the board's answer."""
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self._next_line()

    def settle(self):
        """Returns once every request already on the line has been answered: each pass of the board's loop reads
        its control input and then the line, so two answers mean the line was read since the call."""
        self.control("list")
        return self.control("list")

    def kill(self):
        self.process.kill()
        self.process.wait()
        self.killed = True

    def stop(self):
        """Stops the board as SIGTERM does, which writes its memory at the end of the journal."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=ANSWER_WAIT)
            except subprocess.TimeoutExpired:
                self.kill()
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            try:
                stream.close()
            except OSError:
                pass  # a killed board's pipe may be broken already

    @property
    def alive(self):
        return not self.killed and self.process.poll() is None


