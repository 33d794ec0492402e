"""Reads GET /metrics of a test server and checks it with Prometheus's own text parser.

Usage: metricsread.py URL
       metricsread.py post URL    (a method call with no parameters; prints the HTTP status)
Prints the samples as JSON: a list of [name, labels, value]. Exits with 1 when the text does not
parse.
"""
import json
import sys
import urllib.error
import urllib.request

from prometheus_client.parser import text_string_to_metric_families


def post(url):
    request = urllib.request.Request(url, data=b'{"_parameters":[]}', method="POST")
    try:
        with urllib.request.urlopen(request, timeout=30) as response:
            print(response.status)
    except urllib.error.HTTPError as e:
        print(e.code)


def main():
    if sys.argv[1] == "post":
        post(sys.argv[2])
        return
    with urllib.request.urlopen(sys.argv[1], timeout=30) as response:
        content_type = response.headers.get("Content-Type", "")
        text = response.read().decode("utf-8")
    samples = []
    try:
        for family in text_string_to_metric_families(text):
            for s in family.samples:
                samples.append([s.name, s.labels, s.value])
    except Exception as e:  # the parser's error, for the test's message
        print("unparsable metrics: %s" % e, file=sys.stderr)
        sys.exit(1)
    json.dump({"content_type": content_type, "samples": samples, "text": text}, sys.stdout)


if __name__ == "__main__":
    main()
