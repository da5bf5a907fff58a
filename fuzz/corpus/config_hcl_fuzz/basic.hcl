remote-path = "/242855/1"
n = -1.5e3
l = [1, "two", { a = 1 }]
service "web" {
  port = 80 # c
}
h = <<-EOF
  text ${x}
  EOF
/* c */
