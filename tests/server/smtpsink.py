"""A real SMTP server for the mail tests (Debian's python3-aiosmtpd).

Usage: smtpsink.py PORT FOLDER [refuse]
       smtpsink.py show FOLDER
Listens on 127.0.0.1:PORT and writes every message it takes to FOLDER as NNNN.eml, with the
envelope (sender and recipients) in NNNN.json. With "refuse" it answers every message with a
permanent failure instead. Makes the file ready.PID in FOLDER once it listens, and runs until
it is terminated.
"""
import asyncio
import json
import os
import signal
import sys

from aiosmtpd.controller import Controller


class Sink:
    def __init__(self, folder, refuse):
        self.folder = folder
        self.refuse = refuse
        self.count = len([n for n in os.listdir(folder) if n.endswith(".eml")])

    async def handle_DATA(self, server, session, envelope):
        if self.refuse:
            return "554 5.7.1 refused by the test"
        self.count += 1
        base = os.path.join(self.folder, "%04d-%d" % (self.count, os.getpid()))
        with open(base + ".json.part", "w", encoding="utf-8") as f:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos}, f)
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        os.rename(base + ".json.part", base + ".json")
        os.rename(base + ".eml.part", base + ".eml")
        return "250 OK"


def show(folder):
    """Prints the messages taken so far as a JSON list, each header decoded as a mail reader does."""
    from email import policy
    from email.parser import BytesParser

    out = []
    for name in sorted(n for n in os.listdir(folder) if n.endswith(".eml")):
        with open(os.path.join(folder, name), "rb") as f:
            raw = f.read()
        with open(os.path.join(folder, name[:-4] + ".json"), encoding="utf-8") as f:
            envelope = json.load(f)
        message = BytesParser(policy=policy.default).parsebytes(raw)
        out.append({
            "envelope_from": envelope["from"],
            "envelope_to": envelope["to"],
            "from": str(message.get("From", "")),
            "to": str(message.get("To", "")),
            "reply_to": str(message.get("Reply-To", "")),
            "subject": str(message.get("Subject", "")),
            "message_id": str(message.get("Message-ID", "")),
            "charset": message.get_content_charset() or "",
            "body": message.get_content(),
        })
    json.dump(out, sys.stdout, ensure_ascii=False)


def main():
    if sys.argv[1] == "show":
        show(sys.argv[2])
        return
    port = int(sys.argv[1])
    folder = sys.argv[2]
    refuse = len(sys.argv) > 3 and sys.argv[3] == "refuse"
    controller = Controller(Sink(folder, refuse), hostname="127.0.0.1", port=port)
    controller.start()
    with open(os.path.join(folder, "ready.%d" % os.getpid()), "w", encoding="utf-8"):
        pass
    stop = asyncio.Event()
    loop = asyncio.new_event_loop()
    for s in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(s, stop.set)
    loop.run_until_complete(stop.wait())
    controller.stop()


if __name__ == "__main__":
    main()
